#pragma once
// Password encryption: RC4 under a key derived from the MD5 digest of the program's pass
// phrase. The stored form of a cipher is a backslash and the decimal value of each byte.
#include <openssl/types.h>

#include <cstdint>
#include <memory>
#include <string>

class CCrypto {
public:
    // The cryptographic context of one Encrypt or Decrypt: a library context with the
    // providers for MD5 and RC4, the cipher and the derived 16-byte key.
    struct Session {
        Session() = default;
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        OSSL_LIB_CTX* library = nullptr;
        OSSL_PROVIDER* defaultProvider = nullptr;
        OSSL_PROVIDER* legacyProvider = nullptr;
        EVP_CIPHER* cipher = nullptr;
        unsigned char key[16] = {};
    };

    CCrypto() = default;
    virtual ~CCrypto() = default;
    CCrypto(const CCrypto&) = delete;
    CCrypto& operator=(const CCrypto&) = delete;

    // Frees the data, empties the text and the pass phrase.
    void Clear();
    // Replaces the data with a copy of the bytes (no buffer for a null pointer; the length is
    // kept all the same).
    void SetData(const unsigned char* bytes, uint32_t length);
    uint32_t GetLength() const { return m_length; }
    // Copies the data out; the buffer holds GetLength() bytes.
    void GetData(unsigned char* buffer) const;
    void SetText(const std::string& text) { m_text = text; }
    std::string GetText() const { return m_text; }
    void SetPassPhrase(const std::string& passPhrase) { m_passPhrase = passPhrase; }
    uint32_t GetLastError() const { return m_lastError; }

    // The text becomes the data: RC4 of the text's characters.
    bool Encrypt();
    // The data becomes the text.
    bool Decrypt();
    // Makes the context and the key from the pass phrase.
    bool Setup(Session& session);

protected:
    // Runs the cipher over the buffer in place; false when the cipher step fails.
    virtual bool RunCipher(const Session& session, unsigned char* buffer, int length, bool encrypt);

private:
    std::string m_text;
    std::unique_ptr<unsigned char[]> m_data;
    uint32_t m_length = 0;
    std::string m_passPhrase;
    uint32_t m_lastError = 0;
};

namespace Ravik2 {

// The passwords a new installation starts with.
inline constexpr const char* kDefaultUserPassword = "wren";
inline constexpr const char* kDefaultAdminPassword = "]`";

// The stored form of the bytes: "\<decimal>" for each byte.
std::string ToText(const unsigned char* bytes, uint32_t length);
// The bytes of a stored form (at most one per backslash); null with count 0 when the text holds
// no backslash.
std::unique_ptr<unsigned char[]> FromText(const std::string& text, uint32_t& count);
// The stored form of a password; the empty text when encryption fails, which no caller may
// store as a password.
std::string EncryptPassword(const std::string& password);
// The password of a stored form; a text without any backslash is a plain password and is
// returned unchanged; the empty text when decryption fails.
std::string DecryptPassword(const std::string& stored);

}  // namespace Ravik2
