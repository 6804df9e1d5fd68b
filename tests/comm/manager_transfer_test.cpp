// File transfers of the device manager: jobs that cannot run, and image and firmware transfers
// against the device simulator and its TFTP service in a device namespace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

#include "comm/managerutil.h"
#include "comm/tftpsocket.h"
#include "core/debugout.h"
#include "core/lock.h"
#include "manager_fixture.h"
#include "net/netns.h"
#include "net/simulator.h"
#include "tftp_test_util.h"

using namespace managertest;
using RavikNG::CReaderManager;
namespace fs = std::filesystem;

namespace {

// ---- jobs that cannot run end with a failure result (or, for a device that is gone, a log line)

class TransferJobTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        folder = fs::path(testing::TempDir()) / ("corvel_transfer_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        ManagerTest::TearDown();
    }
    std::string File(const std::string& name, uint64_t size) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary).close();
        fs::resize_file(path, size);
        return path.string();
    }
    fs::path folder;
};

TEST_F(TransferJobTest, JobsThatCannotRunAreReported) {
    const uint32_t lone = Add("Ravik RF RDR", {{"Neuron", "000A0B0000F1"}, {"UseDhcp", "1"}});
    manager->CreateDevice(lone, 0);
    int clients = 0;
    manager->SetTftpClientFactory([&](uint32_t, const std::string&, const std::string&, uint16_t) {
        ++clients;
        return std::unique_ptr<Ravik2::CTFTPClient>();
    });
    struct Case {
        const char* what;
        uint32_t device;
        std::string path;
        uint32_t kind;
        std::string result;  // "" for none
    };
    const std::string m = std::to_string(master);
    // More blocks than 16-bit numbers allow: the count is the client's (header not sent, an empty
    // block after a payload of whole blocks), and the result says why.
    // The reason follows the kind's text on a line of its own (the recorder joins the lines with a blank).
    const std::string failed = "text=Fail to download firmaware";
    const std::string tooLarge = failed + " " + RavikNG::ManagerText(63913);
    const std::vector<Case> cases = {
        {"no address", lone, File("image.bin", 130536), RavikNG::kTransferImageWrite,
         "result " + std::to_string(lone) + " step=2 result=0 text=Fail to download firmaware"},
        {"empty file", master, File("empty.bin", 0), RavikNG::kTransferImageWrite,
         "result " + m + " step=2 result=0 " + failed + " The file is empty."},
        {"missing file", master, (folder / "missing.fw").string(), RavikNG::kTransferFirmware,
         "result " + m + " step=3 result=0 " + failed + " The file does not exist."},
        {"image of 65535 whole blocks", master, File("full.bin", 65535ull * 512),
         RavikNG::kTransferImageWrite, "result " + m + " step=2 result=0 " + tooLarge},
        {"firmware of 65535 whole blocks", master, File("full.fw", 37 + 65535ull * 512),
         RavikNG::kTransferFirmware, "result " + m + " step=3 result=0 " + tooLarge},
        {"firmware of 65535 blocks reaches the client", master, File("fits.fw", 37 + 65535ull * 512 - 1),
         RavikNG::kTransferFirmware, "result " + m + " step=3 result=0 " + failed},
        {"no client", master, "", RavikNG::kTransferImageRead,
         "result " + m + " step=1 result=0 text=Fail to download firmaware"},
    };
    for (const Case& c : cases) {
        sink.Clear();
        manager->QueueTransfer(c.device, c.path, c.kind);
        ASSERT_EQ(manager->QueuedTransferCount(), 1u) << c.what;
        manager->RunTransferStep();
        EXPECT_EQ(manager->QueuedTransferCount(), 0u) << c.what;
        EXPECT_EQ(sink.Lines("result"), std::vector<std::string>{c.result}) << c.what;
    }
    EXPECT_EQ(clients, 2) << "only the read and the largest firmware got as far as their client";

    // The packets logged are the file's 512-byte pieces.
    for (const auto& [size, packets] : {std::pair<uint64_t, int>{1024, 2}, {1025, 3}}) {
        {
            std::lock_guard<std::mutex> guard(debugMutex);
            debug.clear();
        }
        manager->QueueTransfer(master, File("counted.fw", size), RavikNG::kTransferFirmware);
        manager->RunTransferStep();
        std::lock_guard<std::mutex> guard(debugMutex);
        const std::string line = "Number of packets , " + std::to_string(packets);
        bool logged = false;
        for (const std::string& l : debug) logged |= l.find(line) != std::string::npos;
        EXPECT_TRUE(logged) << size;
    }

    // A device removed while its job waits: the job ends with its failure, so no page waits on
    // "Uploading..." for ever, and a log line.
    sink.Clear();
    manager->QueueTransfer(io, File("io.fw", 1024), RavikNG::kTransferFirmware);
    manager->RemoveDevice(io);
    manager->RunTransferStep();
    EXPECT_EQ(sink.Lines("result"),
              std::vector<std::string>{"result " + std::to_string(io) + " step=3 result=0 " + failed});
    bool logged = false;
    for (const std::string& line : debug)
        logged |= line.find("Fail to find reader info") != std::string::npos;
    EXPECT_TRUE(logged);
}

// A job that cannot even be queued (another thread holds the process lock past its time-out) ends
// at once with its kind's failure result, which reaches the page while that thread still holds
// the lock.
TEST_F(TransferJobTest, JobsThatCannotBeQueuedAreReported) {
    struct Case {
        const char* what;
        bool lockHeld;
        std::function<void()> queue;
        uint32_t step;
    };
    const std::string image = File("image.bin", 130536);
    const std::vector<Case> cases = {
        {"an image write while the lock is held", true,
         [&] { manager->QueueTransfer(master, image, RavikNG::kTransferImageWrite); },
         RavikNG::kStepImageWrite},
        {"an image read while the lock is held", true, [&] { manager->RequestLPImageUpload(master); },
         RavikNG::kStepImageRead},
    };
    for (const Case& c : cases) {
        sink.Clear();
        std::promise<void> locked, release;
        std::thread holder;
        if (c.lockHeld) {
            holder = std::thread([&] {
                CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
                locked.set_value();
                release.get_future().wait();
            });
            locked.get_future().wait();
        }
        c.queue();
        const std::vector<std::string> results = sink.Lines("result");
        if (holder.joinable()) {
            release.set_value();
            holder.join();
        }
        EXPECT_EQ(manager->QueuedTransferCount(), 0u) << c.what;
        EXPECT_EQ(results, std::vector<std::string>{"result " + std::to_string(master) +
                                                    " step=" + std::to_string(c.step) +
                                                    " result=0 text=Fail to download firmaware"})
            << c.what;
    }
}

// A transfer that starts but cannot go on ends with a failure result too: a firmware file that
// fails its header check, and an exception raised by the transport.
TEST_F(TransferJobTest, FailedTransfersAreReported) {
    // A transport that throws as soon as it is opened.
    class ThrowingClient : public Ravik2::CWinSocketTFTPClient {
    public:
        int Open() override { throw std::runtime_error("transport broke"); }
    };
    bool throwing = false;
    manager->SetTftpClientFactory([&](uint32_t device, const std::string& mac, const std::string& ip,
                                      uint16_t port) -> std::unique_ptr<Ravik2::CTFTPClient> {
        std::unique_ptr<Ravik2::CTFTPClient> client;
        if (throwing)
            client = std::make_unique<ThrowingClient>();
        else
            client = std::make_unique<Ravik2::CWinSocketTFTPClient>();
        client->SetClient(device, mac.c_str(), ip.c_str(), port);
        return client;
    });
    const std::string wrongProduct = (folder / "espa.fw").string();
    std::ofstream(wrongProduct, std::ios::binary)
        << tftptest::FirmwareFile("Ravik ESPA", std::string(600, 'x'));
    const std::string m = std::to_string(master);
    struct Case {
        const char* what;
        bool throws;
        std::string path;
        uint32_t kind;
        std::string result;
        std::string logged;
    } cases[] = {
        {"firmware of another product", false, wrongProduct, RavikNG::kTransferFirmware,
         "result " + m + " step=3 result=0 text=Fail to download firmaware Wrong file type",
         "Invalid firmaware file"},
        {"exception", true, "", RavikNG::kTransferImageRead,
         "result " + m + " step=1 result=0 text=Fail to download firmaware", "exception: transport broke"},
    };
    for (const Case& c : cases) {
        throwing = c.throws;
        sink.Clear();
        {
            std::lock_guard<std::mutex> guard(debugMutex);
            debug.clear();
        }
        manager->QueueTransfer(master, c.path, c.kind);
        manager->RunTransferStep();
        EXPECT_EQ(sink.Lines("result"), std::vector<std::string>{c.result}) << c.what;
        std::lock_guard<std::mutex> guard(debugMutex);
        bool logged = false;
        for (const std::string& line : debug) logged |= line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.what;
    }
}

// A firmware file the transfer would refuse is refused before anything is sent, with the
// reason on a line of its own under "Wrong file type"; so is a device the manager drives no
// object for, or a slave without a master. The refusal is known before any device is asked.
// Nothing is logged as started, the refusal is.
TEST_F(TransferJobTest, FirmwareThatWillBeRefusedIsRefusedBeforeAnyRequest) {
    const std::string body(600, 'x');
    const std::string good = tftptest::FirmwareFile("Ravik RF RDR", body);
    std::string cut = good.substr(0, good.size() - 100);
    const uint32_t standalone = Add("Ravik LF", {{"Neuron", "0000000000AC"}});
    const uint32_t orphan = Add("Ravik IR RDR", {{"Neuron", "0000000000AD"}, {"MasterId", "999999"}});
    manager->CreateDevice(orphan, 0);
    const uint32_t masterless = Add("Ravik RF Slave", {{"Neuron", "0000000000AE"}});
    manager->CreateDevice(masterless, 0);
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream((folder / name).string(), std::ios::binary) << bytes;
        return (folder / name).string();
    };
    fs::create_directories(folder / "folder.bin");
    struct Case {
        const char* what;
        uint32_t device;
        std::string path;
        std::string error;
    };
    const std::string wrong = "Wrong file type\n";
    const std::vector<Case> cases = {
        {"missing", master, (folder / "missing.bin").string(), wrong + "The file does not exist."},
        {"folder", master, (folder / "folder.bin").string(),
         wrong + "The file cannot be read: it is a folder."},
        {"empty", master, File("empty.bin", 0), wrong + "The file is empty."},
        {"20 bytes", master, write("short.bin", std::string(20, '*')),
         wrong + "The file cannot be read: it is shorter than a firmware header."},
        {"header only", master, write("header.bin", tftptest::FirmwareFile("Ravik RF RDR", "")),
         wrong + "The file holds a firmware header but no firmware after it."},
        {"no header", master, write("plain.bin", std::string(600, 'x')),
         wrong + "The file cannot be read: it has no firmware header."},
        {"cut body", master, write("cut.bin", cut),
         wrong + "The checksum in the firmware header does not match the file."},
        {"too large", master, File("large.bin", 37 + 65535ull * 512), wrong + RavikNG::ManagerText(63913)},
        {"another product", master, write("espa.bin", tftptest::FirmwareFile("Ravik ESPA", body)),
         "Wrong file type"},
        {"standalone LF", standalone, write("lf.bin", tftptest::FirmwareFile("Ravik LF", body)),
         "Can not upgrade LF device"},
        {"slave without master", orphan, write("ir.bin", tftptest::FirmwareFile("Ravik IR RDR", body)),
         "No master"},
        {"slave whose master is gone", masterless,
         write("rfslave.bin", tftptest::FirmwareFile("Ravik RF Slave", body)), "No master"},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> guard(debugMutex);
            debug.clear();
        }
        // Known before any device is asked, and the same when the update is asked for.
        EXPECT_EQ(manager->FirmwareUpdateRefusal(c.device, c.path), c.error) << c.what;
        std::string error;
        EXPECT_FALSE(manager->UpdateFirmware(c.device, "u1", c.path, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(SentTypes(), "") << c.what;
        EXPECT_EQ(manager->GetFirmwareFile(c.device), "") << c.what;
        std::lock_guard<std::mutex> guard(debugMutex);
        bool logged = false;
        for (const std::string& line : debug)
            logged |= line.find("Transfer: firmware update of") != std::string::npos &&
                      line.find(" refused: ") != std::string::npos;
        EXPECT_TRUE(logged) << c.what;
    }
    // The good file goes out.
    EXPECT_EQ(manager->FirmwareUpdateRefusal(master, write("good.bin", good)), "");
    EXPECT_TRUE(manager->UpdateFirmware(master, "u2", write("good.bin", good)));
    EXPECT_EQ(SentTypes(), "SetParams FieldUpdate");

    // An image read of a device the manager drives no object for ends at once with its failure.
    sink.Clear();
    manager->RequestLPImageUpload(standalone);
    EXPECT_EQ(sink.Lines("result"),
              std::vector<std::string>{"result " + std::to_string(standalone) +
                                       " step=1 result=0 text=Fail to download firmaware"});
    EXPECT_EQ(manager->QueuedTransferCount(), 0u);
}

// A slave's update goes through its master: both requests under the slave's id, to the master.
TEST_F(TransferJobTest, SlaveFirmwareGoesThroughItsMaster) {
    const std::string path = (folder / "slave.fw").string();
    std::ofstream(path, std::ios::binary) << tftptest::FirmwareFile("Ravik IR RDR", std::string(600, 'x'));
    EXPECT_TRUE(manager->UpdateFirmware(ir, "u2", path));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].GetString("Type"), "SetParams");
    EXPECT_EQ(sent[1].GetString("Type"), "FieldUpdate");
    EXPECT_EQ(sent[1].GetString("RequestId"), "u2");
    for (const sockaddr_in& to : destinations) EXPECT_EQ(to.sin_addr.s_addr, inet_addr("192.0.2.50"));
    EXPECT_EQ(PendingId(ir, "FieldUpdate"), "u2");
    EXPECT_EQ(manager->GetFirmwareFile(ir), path);
}

// "Download LP" of a type without local processing sends nothing; an upload of a device the
// manager does not hold queues nothing.
TEST_F(TransferJobTest, ImageRequestsOfOtherDevices) {
    manager->BeginLPImageDownload(ir, "d1", "/tmp/LocalProc.bin");
    manager->BeginLPImageDownload(424242, "d2", "/tmp/LocalProc.bin");
    EXPECT_EQ(SentTypes(), "");
    manager->RequestLPImageUpload(424242);
    EXPECT_EQ(manager->QueuedTransferCount(), 0u);
    manager->BeginLPImageDownload(master, "d3", "/tmp/LocalProc.bin");
    EXPECT_EQ(SentTypes(), "SetParams LocalProc");
    EXPECT_EQ(PendingId(master, "LocalProc"), "d3");
    EXPECT_EQ(manager->GetLPImageFile(master), "/tmp/LocalProc.bin");
}

// An erase answer that comes after its wait is told as late, not as no answer; a new download
// forgets it.
TEST_F(TransferJobTest, ALateEraseAnswerIsToldAsLate) {
    manager->BeginLPImageDownload(master, "e1", "/tmp/LocalProc.bin");
    Sent();
    now += 6000;  // past the erase request's 5 s
    manager->ExpirePendingRequests();
    EXPECT_EQ(manager->DownloadWaitReason(master), "The device did not answer.");
    Deliver(*manager, Message({{"Type", "LocalProc"},
                               {"Subtype", "Erase"},
                               {"RequestId", "e1"},
                               {"DeviceId", "00:0A:0B:00:00:01"},
                               {"LocalProcEnabled", "1"}}));
    EXPECT_EQ(
        manager->DownloadWaitReason(master),
        "The device answered late: its answer came after the wait for it had ended, so the image was not "
        "sent.");
    EXPECT_EQ(manager->QueuedTransferCount(), 0u) << "a late answer starts no transfer";
    manager->BeginLPImageDownload(master, "e2", "/tmp/LocalProc.bin");
    EXPECT_EQ(manager->DownloadWaitReason(master), "The device did not answer.") << "e2 is still pending";
}

// ---- transfers over the wire

const char kMasterMac[] = "00:11:22:33:44:55";

// A master at the device address of the TFTP test link, played by the simulator, with the
// device's TFTP service beside it.
struct Site {
    explicit Site(nettest::CNetBench& net, RavikNG::PlatformServices services = {})
        : link(net), manager(store, std::move(services)) {}
    bool Start(const std::vector<std::string>& tftpMode = {}) {
        if (!link.Link(kMasterMac)) return false;
        if (!sim.Start(link.Device(), std::string(R"({"devices": [{"id": ")") + kMasterMac +
                                          R"(", "type": "Ravik RF RDR", "ip": ")" + tftptest::kDeviceIp +
                                          R"("}]})"))
            return false;
        if (!tftp.Start(link.Device(), link.Root().string(), tftpMode)) return false;
        store.CreateRecord("System");
        store.SetInt(1, "RXPort", 7777);
        store.SetInt(1, "RXBPort", 7012);
        master = MakeRecord(store, "Ravik RF RDR",
                            {{"Name", "Master"},
                             {"Neuron", "001122334455"},
                             {"IpAdress", tftptest::kDeviceIp},
                             {"UseDhcp", "0"}});
        manager.SetTiming(timing);
        manager.Start(&sink);
        return sink.WaitFor("result " + std::to_string(master) + " step=6", 1);
    }
    // The types of the requests the simulated device received after the first skip ones.
    std::string Received(size_t skip) {
        std::string types;
        const auto lines = sim.Received();
        for (size_t i = skip; i < lines.size(); ++i) {
            const size_t at = lines[i].find("[\"Type\", \"");
            if (at == std::string::npos) continue;
            const size_t start = at + 10;
            AppendWord(types, lines[i].substr(start, lines[i].find('"', start) - start));
        }
        return types;
    }
    // The bytes of the file the device's TFTP service wrote; "none" when it wrote none.
    std::string Written() {
        const auto written = tftp.WaitFor("\"written\"");
        if (!written) return "none";
        const size_t at = written->find("\"name\": \"") + 9;
        return tftptest::ReadFile(link.Root() / written->substr(at, written->find('"', at) - at));
    }
    std::string Result(uint32_t step) {
        sink.WaitFor("result " + std::to_string(master) + " step=" + std::to_string(step), 1, 30000);
        const auto lines = sink.Lines("result " + std::to_string(master) + " step=" + std::to_string(step));
        return lines.empty() ? "none" : lines.back().substr(lines.back().find("result="));
    }

    RavikNG::ManagerTiming timing = FastTiming();  // tests may change it before Start
    tftptest::DeviceLink link;
    nettest::CSimulator sim;
    tftptest::TftpResponder tftp;
    testsupport::CNoticeRecorder sink;
    CCache store;
    CReaderManager manager;
    uint32_t master = 0;
};

// "Download LP": the server address and the erase request, the image by TFTP, then the date
// and time; one success result.
TEST(ManagerTransfer, DownloadLocalProcessingImage) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        Site site(net);
        ASSERT_TRUE(site.Start());
        const std::string image = tftptest::RandomBytes(RavikNG::kLPImageSize, 7);
        const fs::path file = site.link.Work() / "LocalProc.bin";
        tftptest::WriteFile(file, image);
        const size_t before = site.sim.Received().size();

        site.manager.BeginLPImageDownload(site.master, RavikNG::NewRequestId(), file.string());
        EXPECT_EQ(site.Result(RavikNG::kStepImageWrite), "result=1 text=Successful");
        const auto written = site.tftp.WaitFor("\"written\"");
        ASSERT_TRUE(written);
        EXPECT_NE(written->find("\"length\": 130536"), std::string::npos) << *written;
        EXPECT_NE(written->find("\"checksum_ok\": true"), std::string::npos) << *written;
        site.sim.WaitReceived(before + 3);
        // The date and time is a parameters request: its answer also reads the parameters back.
        EXPECT_EQ(site.Received(before).rfind("SetParams LocalProc SetParams", 0), 0u)
            << site.Received(before);
        EXPECT_EQ(Field(site.store, site.master, "ChangeFirmware"), "1");
        site.manager.StopThreads();
        EXPECT_EQ(site.sink.Lines("result " + std::to_string(site.master) + " step=2").size(), 1u);
    });
}

// The transfer sends the image built for it, whatever the image file holds by then (another
// instance may have built its own image into the same file in between).
TEST(ManagerTransfer, DownloadSendsTheBytesBuiltForIt) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        Site site(net);
        ASSERT_TRUE(site.Start());
        const std::string built = tftptest::RandomBytes(RavikNG::kLPImageSize, 11);
        const fs::path file = site.link.Work() / "LocalProc.bin";
        tftptest::WriteFile(file, tftptest::RandomBytes(RavikNG::kLPImageSize, 12));
        site.manager.BeginLPImageDownload(site.master, RavikNG::NewRequestId(), file.string(),
                                          std::make_shared<const std::string>(built));
        EXPECT_EQ(site.Result(RavikNG::kStepImageWrite), "result=1 text=Successful");
        EXPECT_EQ(site.Written(), built);
        site.manager.StopThreads();
    });
}

// An image read back is kept by the master; a short one is kept zero-filled but reported as a
// failure.
TEST(ManagerTransfer, ReadImageBack) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        Site site(net);
        ASSERT_TRUE(site.Start());
        const std::string image = tftptest::RandomBytes(RavikNG::kLPImageSize, 9);
        tftptest::WriteFile(site.link.Root() / "AA52", image);
        site.manager.RequestLPImageUpload(site.master);
        EXPECT_EQ(site.Result(RavikNG::kStepImageRead), "result=1 text=Successful");
        const uint8_t* kept = site.manager.GetRFReaderImage(site.master);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept), image.size()), image);

        site.sink.Clear();
        tftptest::WriteFile(site.link.Root() / "AA52", image.substr(0, 1000));
        site.manager.RequestLPImageUpload(site.master);
        EXPECT_EQ(site.Result(RavikNG::kStepImageRead), "result=0 text=Fail to download firmaware");
        kept = site.manager.GetRFReaderImage(site.master);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept[999], static_cast<uint8_t>(image[999]));
        EXPECT_EQ(kept[1000], 0);
        site.manager.StopThreads();
    });
}

// A firmware update of a master: server address and update request, the answer queues the
// transfer, the device gets the file without its header, and the end of the update follows.
TEST(ManagerTransfer, FirmwareUpdateOfAMaster) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        Site site(net);
        ASSERT_TRUE(site.Start());
        const std::string body = tftptest::RandomBytes(2000, 3);
        const fs::path file = site.link.Work() / "master.fw";
        tftptest::WriteFile(file, tftptest::FirmwareFile("Ravik RF RDR", body));
        const size_t before = site.sim.Received().size();
        ASSERT_TRUE(site.manager.UpdateFirmware(site.master, RavikNG::NewRequestId(), file.string()));
        EXPECT_EQ(site.Result(RavikNG::kStepFirmware), "result=1 text=Successful");
        const auto written = site.tftp.WaitFor("\"written\"");
        ASSERT_TRUE(written);
        EXPECT_NE(written->find("\"length\": 2000"), std::string::npos) << *written;
        site.sim.WaitReceived(before + 3);
        // A master ends its update with the date and time.
        EXPECT_EQ(site.Received(before).rfind("SetParams FieldUpdate SetParams", 0), 0u)
            << site.Received(before);
        site.manager.StopThreads();
    });
}

// A file at a path of more than 255 characters is queued and sent like any other.
TEST(ManagerTransfer, FileAtALongPathIsSent) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        Site site(net);
        ASSERT_TRUE(site.Start());
        const fs::path folder = site.link.Work() / std::string(200, 'd');
        fs::create_directories(folder);
        const fs::path file = folder / (std::string(100, 'f') + ".fw");
        ASSERT_GT(file.string().size(), 300u);
        tftptest::WriteFile(file, tftptest::FirmwareFile("Ravik RF RDR", tftptest::RandomBytes(1500, 4)));
        ASSERT_TRUE(site.manager.UpdateFirmware(site.master, RavikNG::NewRequestId(), file.string()));
        EXPECT_EQ(site.Result(RavikNG::kStepFirmware), "result=1 text=Successful");
        const auto written = site.tftp.WaitFor("\"written\"");
        ASSERT_TRUE(written);
        EXPECT_NE(written->find("\"length\": 1500"), std::string::npos) << *written;
        site.manager.StopThreads();
    });
}

// The socket client with the given write waits, for the manager's transfers.
RavikNG::TftpClientFactory SocketClients(const Ravik2::TftpWriteTimeouts& waits) {
    return [waits](uint32_t device, const std::string& mac, const std::string& ip, uint16_t port) {
        auto client = std::make_unique<Ravik2::CWinSocketTFTPClient>();
        client->SetWriteTimeouts(waits);
        if (client->SetClient(device, mac.c_str(), ip.c_str(), port) != Ravik2::TFTP_OPEN_OK ||
            client->Open() != Ravik2::TFTP_OPEN_OK)
            return std::unique_ptr<Ravik2::CTFTPClient>();
        return std::unique_ptr<Ravik2::CTFTPClient>(std::move(client));
    };
}

// A transfer that fails in its first pass resets the device's TFTP service and succeeds in the
// second: one success. A block is sent again after 500 ms, so the first pass gives up within
// 3 s, and the second keeps a wide margin for every answer.
TEST(ManagerTransfer, SecondPassAfterReset) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        Site site(net);
        Ravik2::TftpWriteTimeouts waits;
        waits.blockAckMs = 500;
        site.manager.SetTftpClientFactory(SocketClients(waits));
        ASSERT_TRUE(site.Start({"--mode", "fail-first", "--fail-at", "3"}));
        const fs::path file = site.link.Work() / "LocalProc.bin";
        tftptest::WriteFile(file, tftptest::RandomBytes(RavikNG::kLPImageSize, 11));
        site.manager.BeginLPImageDownload(site.master, RavikNG::NewRequestId(), file.string());
        EXPECT_EQ(site.Result(RavikNG::kStepImageWrite), "result=1 text=Successful");
        EXPECT_TRUE(site.tftp.WaitFor("\"reset\""));
        site.manager.StopThreads();
        EXPECT_EQ(site.sink.Lines("result " + std::to_string(site.master) + " step=2").size(), 1u);
    });
}

// The log lines written while it lives, one a line.
class TransferLog {
public:
    TransferLog() {
        Ravik2::SetDebugOutputSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_log += line + "\n";
        });
    }
    ~TransferLog() { Ravik2::SetDebugOutputSink({}); }
    // Ends the capture and gives what it holds.
    std::string Stop() {
        Ravik2::SetDebugOutputSink({});
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_log;
    }

private:
    std::mutex m_mutex;
    std::string m_log;
};

// The socket client that deletes the device just before it sends DATA block deleteAt (from the
// transfer thread itself, so the moment never depends on timing), and keeps the highest block
// it was asked to send.
class DeletingClient : public Ravik2::CWinSocketTFTPClient {
public:
    DeletingClient(std::function<void()> remove, uint16_t deleteAt, std::atomic<int>& highest)
        : m_remove(std::move(remove)), m_deleteAt(deleteAt), m_highest(highest) {}
    bool SendPacket(const Ravik2::CTFTPPacket& packet) override {
        if (packet.GetLength() >= 4 && packet.GetWord(0) == 3) {
            const int block = packet.GetWord(2);
            if (block > m_highest) m_highest = block;
            if (block == m_deleteAt && m_remove) std::exchange(m_remove, {})();
        }
        return CWinSocketTFTPClient::SendPacket(packet);
    }

private:
    std::function<void()> m_remove;
    uint16_t m_deleteAt;
    std::atomic<int>& m_highest;
};

// Deleting a master while its image is being written cuts the transfer, as the delete question
// says: no block after the one under way, the device is told by a TFTP error and never has the
// whole image, and the result and the log say it was cut, naming the master as it was named.
TEST(ManagerTransfer, DeletingTheDeviceCutsItsTransfer) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        TransferLog capture;
        Site site(net);
        std::atomic<int> highest{0};
        site.manager.SetTftpClientFactory(
            [&](uint32_t device, const std::string& mac, const std::string& ip, uint16_t port) {
                auto client = std::make_unique<DeletingClient>(
                    [&site] { site.manager.RemoveDevice(site.master); }, 3, highest);
                if (client->SetClient(device, mac.c_str(), ip.c_str(), port) != Ravik2::TFTP_OPEN_OK ||
                    client->Open() != Ravik2::TFTP_OPEN_OK)
                    return std::unique_ptr<Ravik2::CTFTPClient>();
                return std::unique_ptr<Ravik2::CTFTPClient>(std::move(client));
            });
        ASSERT_TRUE(site.Start());
        const fs::path file = site.link.Work() / "LocalProc.bin";
        tftptest::WriteFile(file, tftptest::RandomBytes(RavikNG::kLPImageSize, 13));
        site.manager.QueueTransfer(site.master, file.string(), RavikNG::kTransferImageWrite);

        EXPECT_EQ(
            site.Result(RavikNG::kStepImageWrite),
            "result=0 text=Master was deleted during its transfer: the transfer was cut before its end, so "
            "the device holds a partial copy.");
        EXPECT_TRUE(site.tftp.WaitFor("\"error\""));
        EXPECT_EQ(site.tftp.Count("\"written\""), 0u) << "the device never had the whole image";
        EXPECT_EQ(highest.load(), 3);
        site.manager.StopThreads();
        EXPECT_EQ(site.sink.Lines("result " + std::to_string(site.master) + " step=2").size(), 1u);
        const std::string log = capture.Stop();
        const std::string cut = "Transfer: image download of Master (" + std::to_string(site.master) +
                                ") cut: the device was deleted during the transfer";
        EXPECT_NE(log.find(cut), std::string::npos) << log;
        EXPECT_EQ(log.find("Fail to download"), std::string::npos) << log;
    });
}

// Stopping the threads while a device has gone silent mid-transfer, where each wait for a
// block's answer would last a minute, ends the transfer within a wait slice, with a failure
// result. The bounds leave wide margins both ways: far above a slice on a loaded machine, far
// below one wait.
TEST(ManagerTransfer, StopDuringATransferIsBounded) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        TransferLog capture;
        Site site(net);
        Ravik2::TftpWriteTimeouts waits;
        waits.blockAckMs = 60000;
        site.manager.SetTftpClientFactory(SocketClients(waits));
        ASSERT_TRUE(site.Start({"--mode", "mute"}));
        const fs::path file = site.link.Work() / "LocalProc.bin";
        tftptest::WriteFile(file, tftptest::RandomBytes(RavikNG::kLPImageSize, 5));
        site.manager.QueueTransfer(site.master, file.string(), RavikNG::kTransferImageWrite);
        ASSERT_TRUE(site.tftp.WaitFor("\"unanswered\""));

        const auto start = std::chrono::steady_clock::now();
        site.manager.StopThreads();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(site.Result(RavikNG::kStepImageWrite), "result=0 text=Fail to download firmaware");
        EXPECT_EQ(site.sink.Lines("result " + std::to_string(site.master) + " step=2").size(), 1u);
        const std::string log = capture.Stop();
        EXPECT_NE(log.find("Fail to download firmaware cause : cancelled"), std::string::npos) << log;
        EXPECT_EQ(log.find("thread did not end"), std::string::npos);
    });
}

// The transfers go through the capture functions the manager was given: where those cannot open
// any capture device, the image still arrives, by the socket transport, and the log says why.
TEST(ManagerTransfer, TransfersUseTheCaptureFunctionsGiven) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        TransferLog capture;
        RavikNG::PlatformServices services;
        services.pcap.open_live = [](const char*, int, int, int, char* error) -> pcap_t* {
            std::snprintf(error, PCAP_ERRBUF_SIZE, "Operation not permitted");
            return nullptr;
        };
        Site site(net, services);
        ASSERT_TRUE(site.Start());
        const std::string image = tftptest::RandomBytes(RavikNG::kLPImageSize, 13);
        const fs::path file = site.link.Work() / "LocalProc.bin";
        tftptest::WriteFile(file, image);
        site.manager.BeginLPImageDownload(site.master, RavikNG::NewRequestId(), file.string());
        EXPECT_EQ(site.Result(RavikNG::kStepImageWrite), "result=1 text=Successful");
        EXPECT_EQ(site.Written(), image);
        site.manager.StopThreads();
        const std::string log = capture.Stop();
        EXPECT_NE(log.find("raw frames unavailable (the capture device cannot be opened)"), std::string::npos)
            << log;
    });
}

}  // namespace
