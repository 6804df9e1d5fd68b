// TFTP subcommands: write a file to a device or read one from it, as Corvel and the report
// viewer do, over the socket transport.
#include "comm/tftp.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "comm/tftpsocket.h"
#include "core/filewriter.h"
#include "testkit.h"

namespace {

constexpr uint16_t kTftpPort = 69;

int RunToEnd(Ravik2::CTFTPClient& client, int status) {
    while (status == Ravik2::TFTP_STEP_CONTINUE) status = client.Step();
    return status;
}

// tftp-put IP LOCAL [--firmware PRODUCT_ID]
int TftpPut(const testkit::Args& args) {
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--firmware"))
        return testkit::Fail("usage: tftp-put IP LOCAL [--firmware PRODUCT_ID]");
    bool firmware = args.size() == 4;
    Ravik2::CWinSocketTFTPClient client;
    if (client.SetClient(0, "", args[0].c_str(), kTftpPort) != Ravik2::TFTP_OPEN_OK ||
        client.Open() != Ravik2::TFTP_OPEN_OK)
        return testkit::Fail(client.GetLastError());
    if (firmware) client.SetExpectedPid(args[3]);
    int status = RunToEnd(client, client.StartWrite(args[1].c_str(), !firmware));
    if (status != Ravik2::TFTP_STEP_DONE) return testkit::Fail(client.GetLastError());
    std::printf("written %u bytes as %d\n", client.GetBytesTransferred(),
                static_cast<int32_t>(client.GetChecksum()));
    return 0;
}

// tftp-get IP NAME LOCAL [--viewer]
int TftpGet(const testkit::Args& args) {
    if (args.size() != 3 && !(args.size() == 4 && args[3] == "--viewer"))
        return testkit::Fail("usage: tftp-get IP NAME LOCAL [--viewer]");
    Ravik2::CWinSocketTFTPClient client;
    client.SetSize(Ravik2::kTftpImageReadCapacity);
    bool done;
    if (args.size() == 4) {
        client.SetReadPolicy(Ravik2::TftpReadPolicy::Viewer());
        done = client.StartRead(args[1].c_str(), args[0].c_str(), kTftpPort);
    } else {
        done = client.SetClient(0, "", args[0].c_str(), kTftpPort) == Ravik2::TFTP_OPEN_OK &&
               RunToEnd(client, client.StartRead(args[1].c_str())) == Ravik2::TFTP_STEP_DONE;
    }
    if (!done) return testkit::Fail(client.GetLastError());
    std::string reason;
    const char* bytes = reinterpret_cast<const char*>(client.GetBuffer());
    if (!Ravik2::WriteFileAtomically(
            args[2], std::string_view(bytes, bytes ? client.GetBytesTransferred() : 0), reason))
        return testkit::Fail(reason);
    std::printf("read %u bytes\n", client.GetBytesTransferred());
    return 0;
}

testkit::CTestkitCommand put("tftp-put", "IP LOCAL [--firmware PRODUCT_ID]", &TftpPut);
testkit::CTestkitCommand get("tftp-get", "IP NAME LOCAL [--viewer]", &TftpGet);

}  // namespace
