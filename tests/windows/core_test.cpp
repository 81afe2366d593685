// The Windows sources of the portable layers against Wine's Windows: the phones file's reading
// and writing, the discovery socket on 127.0.0.1.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config_home.h"
#include "core/phone_book_file.h"
#include "core/private_file.h"
#include "core/shared_state.h"
#include "presence/discovery.h"
#include "presence/windows/winsock.h"

namespace tovarek {
namespace {

namespace fs = std::filesystem;

// A folder of this test's own under the temporary folder, removed at the end.
class WindowsPhonesFile : public testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the process id keeps concurrent runs apart. Removing it first
        // clears anything an earlier process with the same id left there.
        folder_ = fs::temp_directory_path() / ("tovarek-core-test-" + std::to_string(::GetCurrentProcessId()));
        fs::remove_all(folder_);
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing when the folder cannot be removed.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(WindowsPhonesFile, APrivateFileIsWrittenIntoAFolderMadeForItAndReadBack) {
    const fs::path file = folder_ / "inner" / "phones";
    // The "inner" folder does not exist yet, so this write has to create it.
    ASSERT_TRUE(write_private_file(file, "first\n"));
    ASSERT_TRUE(write_private_file(file, "second\n"));  // replaces it whole
    // The result is an expected holding an optional: the outer one carries an error, and the inner
    // one is empty when there is no file.
    const auto read = read_phone_file(file);
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, "second\n");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(WindowsPhonesFile, OnlyAPlainFileOfSaneSizeIsReadAsThePhonesFile) {
    fs::create_directories(folder_ / "a folder");
    const auto missing = read_phone_file(folder_ / "missing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    const auto folder = read_phone_file(folder_ / "a folder");
    // A folder at the path is an error of kind damaged, not a missing file.
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, ErrorKind::damaged);

    // One byte over max_phone_file_bytes is enough for the file to be refused as damaged.
    std::ofstream(folder_ / "huge", std::ios::binary) << std::string(max_phone_file_bytes + 1, 'x');
    const auto huge = read_phone_file(folder_ / "huge");
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().kind, ErrorKind::damaged);
}

TEST(WindowsConfigFolder, IsTovarekInTheRoamingApplicationData) {
    const auto folder = config_folder();
    ASSERT_TRUE(folder);
    // A wide literal is used because std::filesystem::path holds wchar_t on Windows.
    EXPECT_EQ(folder->filename(), L"Tovarek");
    EXPECT_TRUE(folder->is_absolute());
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

TEST(WindowsDiscovery, AnswersOnLoopbackAndStopsAtOnce) {
    windows::start_winsock();
    const SOCKET responder = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = loopback(0);
    // Binding to port 0 lets the system pick a free port, which getsockname then reads back.
    ASSERT_EQ(::bind(responder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    int length = sizeof address;
    ::getsockname(responder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(address.sin_port);

    SharedState state("Desk Zoë", {});
    DiscoveryResponder discovery(state, UdpSocket(static_cast<udp::Handle>(responder)));

    const SOCKET asker = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // The five-second receive timeout keeps recv from blocking the test forever if no answer
    // comes.
    const DWORD timeout_ms = 5000;
    ::setsockopt(asker, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms), sizeof timeout_ms);
    const sockaddr_in to = loopback(port);
    // Only one reply is read. It must be the answer to the discover request, so the datagram that
    // is not JSON draws no answer and does not stop the responder.
    for (const std::string datagram : {"not json", R"({"type":"discover","protocol":"brisolde_v1"})"}) {
        ::sendto(asker, datagram.data(), static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }
    char buffer[512];
    const int n = ::recv(asker, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    // The answer carries the name given to SharedState and port 38475, not the discovery socket's
    // own port. The keys appear in alphabetical order.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
              R"({"host":"127.0.0.1","port":38475,"serverName":"Desk Zoë","type":"discover_response"})");
    ::closesocket(asker);

    const auto before = std::chrono::steady_clock::now();
    // The two-second limit fails the test if stop waits out a long blocking receive instead of
    // ending at once.
    discovery.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

}  // namespace
}  // namespace tovarek
