#include "platform/wave_output.h"
#include "player_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// The Player on a sound device that comes and goes: SDL's disk driver writes
// into a FIFO as into a sound server. The device opens only while a listener
// has the FIFO open, a listener that stops reading stalls it, and one that
// goes away makes the device lost (its next write fails).
namespace miravel::music {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::kSamplesPerBlock;
using testing::ringStart;
using testing::ScopedEnvironment;

constexpr std::size_t kBytesPerBuffer = platform::kWaveDeviceBufferBytes;

// A folder of its own holding the FIFO; removed with everything in it.
class DeviceFolder {
public:
    DeviceFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "miravel-device-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
    }
    ~DeviceFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    DeviceFolder(const DeviceFolder&) = delete;
    DeviceFolder& operator=(const DeviceFolder&) = delete;
    const std::filesystem::path& path() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Reads the FIFO on a thread of its own for as long as it lives, while told
// to, into memory. The pipe holds one page, so the device stays at most about
// a page ahead of what was read.
class Listener {
public:
    explicit Listener(const std::filesystem::path& fifo) {
        fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        fcntl(fd_, F_SETPIPE_SZ, 4096);
        thread_ = std::thread([this] { listen(); });
    }
    ~Listener() {
        leave_ = true;
        thread_.join();
        ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void setReading(bool reading) { reading_ = reading; }
    std::size_t bytes() {
        const std::lock_guard lock(mutex_);
        return bytes_.size();
    }
    std::vector<std::int16_t> samples() {
        const std::lock_guard lock(mutex_);
        std::vector<std::int16_t> samples(bytes_.size() / 2);
        std::memcpy(samples.data(), bytes_.data(), samples.size() * 2);
        return samples;
    }

private:
    void listen() {
        std::vector<char> chunk(4096);
        while (!leave_) {
            pollfd readable{fd_, POLLIN, 0};
            if (!reading_ || poll(&readable, 1, 10) <= 0 || (readable.revents & POLLIN) == 0) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            const ssize_t count = ::read(fd_, chunk.data(), chunk.size());
            if (count <= 0) continue;
            const std::lock_guard lock(mutex_);
            bytes_.insert(bytes_.end(), chunk.begin(), chunk.begin() + count);
        }
    }

    int fd_ = -1;
    std::atomic<bool> reading_{true};
    std::atomic<bool> leave_{false};
    std::mutex mutex_;
    std::vector<char> bytes_;
    std::thread thread_;
};

class PlayerDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A device whose listener is gone fails its write instead of ending
        // the process.
        signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }
    void TearDown() override {
        // A thread still opening the FIFO gets its listener, and ends.
        const Listener last(fifo_);
        EXPECT_TRUE(player_.stopWithin(60s));
        EXPECT_TRUE(eventually([] { return testing::holdsNothing(); }));
    }

    std::span<const std::byte> theme() const { return std::as_bytes(std::span(theme_)); }

    // Times the mixing thread went to sleep while `during` ran, and the
    // seconds it took.
    template <typename Action>
    std::pair<std::uint64_t, double> sleepsWhile(Action during) {
        const auto before = testing::sleepsOfThread(kMixingThreadName);
        const auto start = std::chrono::steady_clock::now();
        during();
        const auto after = testing::sleepsOfThread(kMixingThreadName);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(before && after);
        return {before && after ? *after - *before : 0, seconds.count()};
    }

    DeviceFolder folder_;
    const std::filesystem::path fifo_ = folder_.path() / "device";
    ScopedEnvironment driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnvironment file_{"SDL_DISKAUDIOFILE", fifo_.string()};
    const std::vector<std::uint8_t> theme_ = testing::themeModule();
    Player player_;
};

TEST_F(PlayerDeviceTest, ALostDeviceIsReopenedAndTheSongGoesOnFromWhereItWasHeard) {
    std::vector<std::int16_t> first;
    {
        Listener listener(fifo_);
        ASSERT_FALSE(player_.play(theme()).has_value());
        ASSERT_TRUE(eventually([&] { return listener.bytes() >= 30 * testing::kBytesPerBlock; }));
        EXPECT_EQ(player_.state(), PlayerState::playing);
        EXPECT_FALSE(player_.deviceError().has_value());
        listener.setReading(false);
        std::this_thread::sleep_for(50ms);
        first = listener.samples();
    }
    // The listener is gone: the device's next write fails, and opening it
    // again waits for a new listener.
    ASSERT_TRUE(eventually([&] { return player_.state() == PlayerState::waitingForDevice; }));
    const auto error = player_.deviceError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->failure, PlayerFailure::noDevice);
    EXPECT_FALSE(error->reason.empty());
    const std::uint32_t elapsedWhileAway = player_.heard().elapsedMs;
    EXPECT_GT(elapsedWhileAway, 0u) << "the reports stand where the song was heard";

    Listener second(fifo_);
    ASSERT_TRUE(eventually([&] { return second.bytes() >= 30 * testing::kBytesPerBlock; }));
    EXPECT_EQ(player_.state(), PlayerState::playing);
    EXPECT_FALSE(player_.deviceError().has_value());
    EXPECT_GE(player_.heard().elapsedMs, elapsedWhileAway);
    player_.stop();
    // Each opening may play a buffer of silence before the ring.
    const auto secondHeard = second.samples();
    const std::vector<std::int16_t> again(secondHeard.begin() + static_cast<std::ptrdiff_t>(ringStart(secondHeard)),
                                          secondHeard.end());

    const auto rendered = testing::offlineRender(theme_, 0, kUnityMasterLevel, 200);
    testing::expectHeardIsRender(first, rendered);
    // The reopened device starts on a block boundary of the song, about where
    // the first listener stopped hearing it: nothing is skipped but what the
    // pipe held, and at most a device buffer or two is played again.
    const auto match = [&](std::size_t block) {
        const std::size_t from = block * kSamplesPerBlock;
        return from + again.size() <= rendered.size() &&
               std::equal(again.begin(), again.end(), rendered.begin() + static_cast<std::ptrdiff_t>(from));
    };
    std::size_t resumedAt = 0;
    while (resumedAt < 150 && !match(resumedAt)) ++resumedAt;
    ASSERT_LT(resumedAt, 150u) << "the second listener hears the song's blocks from one of them on";
    const double heardBlocks = static_cast<double>(first.size() - ringStart(first)) / kSamplesPerBlock;
    const double slack = 2.0 * kBytesPerBuffer / testing::kBytesPerBlock;
    EXPECT_LE(static_cast<double>(resumedAt), heardBlocks + 1.0);
    EXPECT_GE(static_cast<double>(resumedAt), heardBlocks - slack);
}

TEST_F(PlayerDeviceTest, WithoutADeviceThePlayerWaitsAndTriesAgainAboutOnceASecond) {
    // The disk driver cannot create its file in a folder that does not exist.
    const std::filesystem::path missingFolder = folder_.path() / "later";
    const ScopedEnvironment file("SDL_DISKAUDIOFILE", (missingFolder / "device.raw").string());
    ASSERT_FALSE(player_.play(theme()).has_value());
    ASSERT_TRUE(eventually([&] { return player_.deviceError().has_value(); }));
    EXPECT_EQ(player_.state(), PlayerState::waitingForDevice);
    EXPECT_FALSE(player_.deviceError()->reason.empty()) << "the sound system's reason";
    EXPECT_EQ(player_.title(), "Miravel - tema      ");

    const auto [sleeps, seconds] = sleepsWhile([] { std::this_thread::sleep_for(2500ms); });
    EXPECT_LE(static_cast<double>(sleeps), 2.0 * (seconds + 1.0)) << "about one try a second";

    std::filesystem::create_directory(missingFolder);
    EXPECT_TRUE(eventually([&] { return player_.state() == PlayerState::playing; }));
    EXPECT_TRUE(eventually([&] { return testing::fileSize(missingFolder / "device.raw") > 20 * kBytesPerBuffer; }));
    EXPECT_FALSE(player_.deviceError().has_value());
}

TEST_F(PlayerDeviceTest, AStalledDeviceCostsFewWakeUpsAndPlaysOnUnbrokenWhenItTakesAgain) {
    Listener listener(fifo_);
    ASSERT_FALSE(player_.play(theme()).has_value());
    ASSERT_TRUE(eventually([&] { return listener.bytes() >= 20 * testing::kBytesPerBlock; }));
    listener.setReading(false);
    std::this_thread::sleep_for(300ms);  // the device fills the pipe and stops taking
    const auto [sleeps, seconds] = sleepsWhile([] { std::this_thread::sleep_for(2s); });
    EXPECT_LE(static_cast<double>(sleeps), 20.0 * seconds) << sleeps << " wake-ups in " << seconds << " s";
    EXPECT_EQ(player_.state(), PlayerState::playing) << "a stalled device is not a lost one";

    listener.setReading(true);
    const std::size_t before = listener.bytes();
    ASSERT_TRUE(eventually([&] { return listener.bytes() >= before + 40 * testing::kBytesPerBlock; }));
    player_.stop();
    testing::expectHeardIsRender(listener.samples(), testing::offlineRender(theme_, 0, kUnityMasterLevel, 200));
}

TEST_F(PlayerDeviceTest, StopReturnsWhileTheDeviceIsStillOpening) {
    // Nobody listens: opening the device waits, as on a stopped sound server.
    ASSERT_FALSE(player_.play(theme()).has_value());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(player_.state(), PlayerState::waitingForDevice);
    EXPECT_FALSE(player_.deviceError().has_value()) << "the first opening has not answered yet";
    player_.stop();
    EXPECT_EQ(player_.state(), PlayerState::idle);
    EXPECT_EQ(player_.heard().elapsedMs, 0u);
    EXPECT_TRUE(playerHoldings().mixingThread) << "the thread still waits for its device";
    // A new song does not wait for the old thread either (the old one holds
    // the sound system while it opens the device: the new one waits behind it).
    ASSERT_FALSE(player_.play(theme(), {.startPaused = true}).has_value());
    player_.stop();
}

TEST(PlayerErrors, ABadModuleOrFileIsSaidApartFromTheDevice) {
    Player player;
    const std::vector<std::byte> zeros(400);
    const auto notAModule = player.play(zeros);
    ASSERT_TRUE(notAModule.has_value());
    EXPECT_EQ(notAModule->failure, PlayerFailure::notAModule);
    EXPECT_FALSE(notAModule->reason.empty());
    EXPECT_EQ(player.state(), PlayerState::idle);

    const auto missing = player.playFile("/nonexistent/miravel/theme.xm");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->failure, PlayerFailure::unreadable);
    EXPECT_EQ(missing->reason, std::strerror(ENOENT));
    EXPECT_TRUE(testing::holdsNothing());
}

TEST(PlayerStates, PausedPlayingAndEndedOnTheDummyDevice) {
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    Player player;
    const auto shortSong = testing::writeXm(testing::busySong(2, 2));
    ASSERT_FALSE(player.play(std::as_bytes(std::span(shortSong)), {.loop = false, .startPaused = true}));
    ASSERT_TRUE(eventually([&] { return player.state() == PlayerState::paused; }));
    player.resume();
    EXPECT_EQ(player.state(), PlayerState::playing);
    ASSERT_TRUE(eventually([&] { return player.state() == PlayerState::ended; }));
    EXPECT_EQ(player.heard().elapsedMs, 0u) << "an ended song reports nothing";
    EXPECT_TRUE(eventually([] { return !playerHoldings().device; }));
    EXPECT_TRUE(player.stopWithin(60s));
    EXPECT_TRUE(testing::holdsNothing());
}

}  // namespace
}  // namespace miravel::music
