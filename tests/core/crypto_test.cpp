#include "core/crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "utils_tempdir.h"

namespace {

std::vector<unsigned char> Bytes(const std::string& stored) {
    uint32_t count = 99;
    auto bytes = Ravik2::FromText(stored, count);
    if (!bytes) {
        EXPECT_EQ(count, 0u);
        return {};
    }
    return std::vector<unsigned char>(bytes.get(), bytes.get() + count);
}

TEST(Passwords, RoundTripOfPrintablePasswords) {
    std::string allPrintable;
    for (char c = ' '; c <= '~'; ++c) allPrintable += c;
    for (std::string password : {std::string("wren"), std::string("]`"), std::string("a"), allPrintable}) {
        std::string stored = Ravik2::EncryptPassword(password);
        ASSERT_EQ(Bytes(stored).size(), password.size()) << stored;
        EXPECT_EQ(stored[0], '\\');
        EXPECT_EQ(Ravik2::DecryptPassword(stored), password);
        EXPECT_EQ(Ravik2::EncryptPassword(password), stored);  // the same key stream every time
    }
    // RC4 is a stream cipher: a longer password starts with the same cipher bytes.
    EXPECT_EQ(Ravik2::EncryptPassword("wrenfield").rfind(Ravik2::EncryptPassword("wren"), 0), 0u);
}

TEST(Passwords, EmptyAndPlainValues) {
    EXPECT_EQ(Ravik2::EncryptPassword(""), "");
    EXPECT_EQ(Ravik2::DecryptPassword(""), "");
    EXPECT_EQ(Ravik2::DecryptPassword("typed by hand"), "typed by hand");
}

TEST(Passwords, StoredFormOfBytes) {
    const unsigned char bytes[] = {7, 200, 0};
    EXPECT_EQ(Ravik2::ToText(bytes, 3), "\\7\\200\\0");
    EXPECT_EQ(Ravik2::ToText(bytes, 0), "");
}

struct FromTextCase {
    const char* text;
    std::vector<unsigned char> bytes;
};

TEST(Passwords, FromTextCases) {
    const FromTextCase cases[] = {
        {"\\7\\200\\0", {7, 200, 0}},
        {"12\\34", {12}},         // one byte per backslash: the number after it is dropped
        {"\\1\\2", {1, 2}},       // the last number is taken at the end of the text
        {"\\300", {300 & 0xFF}},  // low 8 bits
        {"\\12ab\\x", {12, 0}},   // non-digits end a number; no digits give 0
        {"\\\\5", {5}},           // an empty number is skipped
        {"\\", {}},
        {"\\99999999999999999999999", {0xFF}},  // an overlong number does not overflow
    };
    for (const auto& c : cases) EXPECT_EQ(Bytes(c.text), c.bytes) << c.text;
    EXPECT_TRUE(Bytes("no backslash").empty());
}

// A cipher step that fails after a good set-up.
class FailingCipher : public CCrypto {
protected:
    bool RunCipher(const Session&, unsigned char*, int, bool) override { return false; }
};

TEST(Passwords, FailedCipherStepReportsFailureAndKeepsNoData) {
    services_test::ScopedTestLog log;
    FailingCipher crypto;
    crypto.SetPassPhrase("phrase");
    crypto.SetText("secret");
    EXPECT_FALSE(crypto.Encrypt());
    EXPECT_EQ(crypto.GetLength(), 0u);
    EXPECT_NE(log.Output().find("CCrypto::Encrypt -- Error 0 during CryptEncrypt(); 6 bytes required"),
              std::string::npos)
        << log.Output();

    const unsigned char cipher[] = {1, 2, 3};
    crypto.SetData(cipher, 3);
    crypto.SetText("before");
    EXPECT_FALSE(crypto.Decrypt());
    EXPECT_EQ(crypto.GetText(), "before");
}

TEST(Passwords, CryptoObjectKeepsDataCopies) {
    CCrypto crypto;
    crypto.SetPassPhrase("phrase");
    crypto.SetText("secret");
    ASSERT_TRUE(crypto.Encrypt());
    std::vector<unsigned char> cipher(crypto.GetLength());
    crypto.GetData(cipher.data());

    CCrypto other;
    other.SetPassPhrase("phrase");
    other.SetData(cipher.data(), static_cast<uint32_t>(cipher.size()));
    ASSERT_TRUE(other.Decrypt());
    EXPECT_EQ(other.GetText(), "secret");

    other.SetPassPhrase("another phrase");
    ASSERT_TRUE(other.Decrypt());
    EXPECT_NE(other.GetText(), "secret");
}

}  // namespace
