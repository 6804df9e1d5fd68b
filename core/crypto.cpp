/*
 * Turns passwords into a printable stored form and back. EncryptPassword hands the text to
 * CCrypto, runs Encrypt and prints the resulting data with ToText; DecryptPassword goes the other
 * way through FromText, SetData, Decrypt and GetText. Both directions build a new Session in
 * Setup, which derives the key from the pass phrase, so the phrase has to be set first. A failed
 * step leaves its OpenSSL code in m_lastError and a trace line, and the password functions then
 * return an empty text.
 */
#include "core/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/log.h"

namespace {

// The number the pass phrase is built from ("0" followed by it in decimal). Stored passwords
// decrypt only with the phrase that encrypted them.
constexpr int32_t kPassPhraseNumber = 73419265;

std::string BuildPassPhrase() {
    char buffer[16];
    // Sixteen bytes hold the leading zero, a sign, ten digits and the terminator, so the phrase is
    // never cut short.
    std::snprintf(buffer, sizeof buffer, "0%d", kPassPhraseNumber);
    return buffer;
}

// Takes the newest error of the calling thread and empties the thread's queue, so that a later
// failure cannot report an old code.
uint32_t TakeOpenSslError() {
    uint32_t code = static_cast<uint32_t>(ERR_peek_last_error());
    ERR_clear_error();
    return code;
}

}  // namespace

// Also runs for a session that Setup left half made, hence the null checks. The cipher and the
// providers go before the library context they came from, and OPENSSL_cleanse wipes the key in a
// way the optimizer does not remove.
CCrypto::Session::~Session() {
    EVP_CIPHER_free(cipher);
    if (legacyProvider) OSSL_PROVIDER_unload(legacyProvider);
    if (defaultProvider) OSSL_PROVIDER_unload(defaultProvider);
    OSSL_LIB_CTX_free(library);
    OPENSSL_cleanse(key, sizeof key);
}

// The last error is kept, so it can still be read afterwards.
void CCrypto::Clear() {
    m_data.reset();
    m_length = 0;
    m_text.clear();
    m_passPhrase.clear();
}

void CCrypto::SetData(const unsigned char* bytes, uint32_t length) {
    // The old buffer is released before the copy, so bytes must not point into it.
    m_data.reset();
    if (bytes) {
        // Empty data still gets a one-byte buffer, which keeps it apart from the null pointer
        // case.
        m_data = std::make_unique<unsigned char[]>(length ? length : 1);
        std::memcpy(m_data.get(), bytes, length);
    }
    m_length = length;
}

void CCrypto::GetData(unsigned char* buffer) const {
    if (m_data && m_length) std::memcpy(buffer, m_data.get(), m_length);
}

bool CCrypto::Setup(Session& session) {
    session.library = OSSL_LIB_CTX_new();
    // The private library context keeps the legacy provider loaded below out of the process-wide
    // one.
    if (session.library) session.defaultProvider = OSSL_PROVIDER_load(session.library, "default");
    if (!session.defaultProvider) {
        m_lastError = TakeOpenSslError();
        Ravik2::Trace("CCrypto::Setup -- Error %#x during CryptAcquireContext", m_lastError);
        return false;
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_MD* md5 = EVP_MD_fetch(session.library, "MD5", nullptr);
    bool hashed =
        md5 && EVP_Digest(m_passPhrase.data(), m_passPhrase.size(), digest, &digestLength, md5, nullptr) == 1;
    EVP_MD_free(md5);
    if (!hashed) {
        m_lastError = TakeOpenSslError();
        Ravik2::Trace("CCrypto::Setup -- Error %#x during CryptAcquireContext", m_lastError);
        return false;
    }

    // The provider's default RC4 key from a hash is 40 bits: the first five digest bytes,
    // followed by eleven zero bytes of salt, used as a 16-byte key.
    session.legacyProvider = OSSL_PROVIDER_load(session.library, "legacy");
    // RC4 lives in the legacy provider. If that does not load, cipher stays null and the one check
    // below covers both failures.
    if (session.legacyProvider) session.cipher = EVP_CIPHER_fetch(session.library, "RC4", nullptr);
    if (!session.cipher) {
        m_lastError = TakeOpenSslError();
        Ravik2::Trace("CCrypto::Setup -- Error %#x during CryptDeriveKey", m_lastError);
        return false;
    }
    // Only five bytes are written; the other eleven are zero from the member's initializer, so
    // Setup needs a newly made Session.
    std::memcpy(session.key, digest, 5);
    OPENSSL_cleanse(digest, sizeof digest);
    return true;
}

// Input and output are the same buffer, which works because a stream cipher gives one byte for
// each byte taken. The last condition checks exactly that: the bytes written must add up to
// length.
bool CCrypto::RunCipher(const Session& session, unsigned char* buffer, int length, bool encrypt) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, finalWritten = 0;
    bool ok =
        context &&
        EVP_CipherInit_ex2(context, session.cipher, session.key, nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CipherUpdate(context, buffer, &written, buffer, length) == 1 &&
        EVP_CipherFinal_ex(context, buffer + written, &finalWritten) == 1 && written + finalWritten == length;
    EVP_CIPHER_CTX_free(context);
    return ok;
}

bool CCrypto::Encrypt() {
    Session session;
    if (!Setup(session)) return false;
    const int n = static_cast<int>(m_text.size());
    // The extra byte keeps the buffer from being empty when the text is; only the first n bytes
    // are enciphered and stored.
    std::vector<unsigned char> work(2 * static_cast<size_t>(n) + 1, 0);
    std::memcpy(work.data(), m_text.data(), n);
    if (!RunCipher(session, work.data(), n, true)) {
        m_lastError = TakeOpenSslError();
        Ravik2::Trace("CCrypto::Encrypt -- Error %x during CryptEncrypt(); %d bytes required", m_lastError,
                      n);
        return false;
    }
    // SetData makes its own copy, so the working buffer can be wiped right after.
    SetData(work.data(), static_cast<uint32_t>(n));
    OPENSSL_cleanse(work.data(), work.size());
    return true;
}

bool CCrypto::Decrypt() {
    Session session;
    if (!Setup(session)) return false;
    const int n = static_cast<int>(m_length);
    std::vector<unsigned char> work(2 * static_cast<size_t>(n) + 1, 0);
    GetData(work.data());
    // The whole doubled buffer goes through the cipher; with RC4 the first n bytes are the text.
    if (!RunCipher(session, work.data(), 2 * n, false)) {
        m_lastError = TakeOpenSslError();
        Ravik2::Trace("CCrypto::Decrypt -- Error %x during CryptDecrypt(); %d bytes required", m_lastError,
                      2 * n);
        return false;
    }
    // For n = 4, eight bytes went through the cipher and four are kept. The rest came from zero
    // filling and is no part of the text.
    m_text.assign(reinterpret_cast<const char*>(work.data()), n);
    OPENSSL_cleanse(work.data(), work.size());
    return true;
}

namespace Ravik2 {

// The numbers are not padded: the bytes 0x07 and 0xFF become \7\255.
std::string ToText(const unsigned char* bytes, uint32_t length) {
    std::string text;
    for (uint32_t i = 0; i < length; ++i) {
        text += '\\';
        text += std::to_string(static_cast<unsigned>(bytes[i]));
    }
    return text;
}

// The backslashes are counted first because they bound the number of bytes. In \7\255 the first
// one flushes nothing, the second stores 7 and the end of the text stores 255. Two backslashes in
// a row add no byte, so count can end up below the allocated size.
std::unique_ptr<unsigned char[]> FromText(const std::string& text, uint32_t& count) {
    count = 0;
    size_t backslashes = 0;
    for (char c : text) backslashes += c == '\\';
    if (backslashes == 0) return nullptr;

    auto bytes = std::make_unique<unsigned char[]>(backslashes);
    std::string digits;
    auto flush = [&] {
        // The comparison with backslashes keeps digits in front of the first backslash from
        // pushing the writes past the end of the array.
        if (!digits.empty() && count < backslashes)
            bytes[count++] = static_cast<unsigned char>(std::strtoll(digits.c_str(), nullptr, 10) & 0xFF);
        digits.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            flush();
        } else {
            digits += text[i];
            if (i + 1 == text.size()) flush();
        }
    }
    return bytes;
}

std::string EncryptPassword(const std::string& password) {
    CCrypto crypto;
    crypto.Clear();
    crypto.SetPassPhrase(BuildPassPhrase());
    crypto.SetText(password);
    if (!crypto.Encrypt()) return "";
    // One byte more than needed, so that data() is a valid pointer for an empty password too.
    std::vector<unsigned char> data(crypto.GetLength() + 1);
    crypto.GetData(data.data());
    return ToText(data.data(), crypto.GetLength());
}

std::string DecryptPassword(const std::string& stored) {
    uint32_t count = 0;
    std::unique_ptr<unsigned char[]> bytes = FromText(stored, count);
    if (!bytes) return stored;
    CCrypto crypto;
    crypto.Clear();
    crypto.SetPassPhrase(BuildPassPhrase());
    crypto.SetData(bytes.get(), count);
    bytes.reset();
    if (!crypto.Decrypt()) return "";
    return crypto.GetText();
}

}  // namespace Ravik2
