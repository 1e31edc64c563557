#include "app/commandline.h"

#include "download/failedimages.h"
#include "support/downloadfixture.h"
#include "support/environment.h"
#include "testsite/forwardproxy.h"
#include "testsite/rawlistener.h"
#ifdef _WIN32
#include "support/internetoptions.h"
#else
#include "support/systembus.h"
#endif

#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

using namespace xiuyun;
using namespace xiuyun::testing;

namespace {

std::optional<CommandLine> parsed(std::vector<std::string> arguments, std::string* errorOut = nullptr) {
    std::string error;
    auto result = parseCommandLine(arguments, error);
    if (errorOut)
        *errorOut = error;
    EXPECT_EQ(result.has_value(), error.empty()) << error;
    return result;
}

TEST(CommandLineParseTest, optionsInBothSpellingsAndTheAddress) {
    auto commandLine = parsed({"--no-window", "--type", "album", "--threads=3", "--folder", "out", "--force",
                               "--skip-existing", "http://x/item/1.html"});
    ASSERT_TRUE(commandLine);
    EXPECT_EQ(commandLine->typeBox, Control::选择框_单个地址);
    EXPECT_EQ(commandLine->threads, 3);
    EXPECT_EQ(commandLine->folder, "out");
    EXPECT_TRUE(commandLine->force);
    EXPECT_TRUE(commandLine->skipExisting);
    EXPECT_EQ(commandLine->address, "http://x/item/1.html");

    auto defaults = parsed({"http://x/t/a/", "--no-window"});
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->typeBox, Control::选择框_自动选择);
    EXPECT_EQ(defaults->threads, 10);
    EXPECT_TRUE(parsed({"--help"})->help);
    EXPECT_TRUE(wantsCommandLine({"-h"}));
    EXPECT_FALSE(wantsCommandLine({"-platform", "offscreen"}));
}

TEST(CommandLineParseTest, usageErrorsSayWhatIsWrong) {
    std::string error;
    EXPECT_FALSE(parsed({"--no-window"}, &error));
    EXPECT_EQ(error, "缺少页面地址");
    EXPECT_FALSE(parsed({"--no-window", "--type", "gallery", "a"}, &error));
    EXPECT_EQ(error, "未知的地址类型：gallery");
    for (const char* threads : {"0", "31", "ten", ""}) {
        EXPECT_FALSE(parsed({"--no-window", "--threads", threads, "a"}, &error)) << threads;
        EXPECT_EQ(error, std::string("线程数量须在 1 到 30 之间：") + threads);
    }
    EXPECT_FALSE(parsed({"--no-window", "a", "b"}, &error));
    EXPECT_EQ(error, "只能给一个页面地址：b");
    EXPECT_FALSE(parsed({"--no-window", "--fast", "a"}, &error));
    EXPECT_EQ(error, "未知的选项：--fast");
    EXPECT_FALSE(parsed({"--no-window", "a", "--folder"}, &error));
    EXPECT_EQ(error, "--folder 缺少取值");
    EXPECT_FALSE(parsed({"--type", "album", "a"}, &error));
    EXPECT_EQ(error, "命令行方式需要 --no-window");
    EXPECT_FALSE(parsed({"--no-window", "--proxy", "http://user:secret@proxy:port", "a"}, &error));
    EXPECT_EQ(error, "代理地址无法识别：http://***@proxy:port");
}

TEST(CommandLineParseTest, aProxyGivenOrNoneAtAll) {
    using Kind = ProxySetting::Kind;
    EXPECT_EQ(parsed({"--no-window", "a"})->proxy.kind, Kind::System);
    auto given = parsed({"--no-window", "--proxy=socks5h://user:secret@proxy:1080", "a"});
    EXPECT_EQ(given->proxy.kind, Kind::Given);
    EXPECT_EQ(given->proxy.given.url(), "socks5h://user:secret@proxy:1080");
    EXPECT_EQ(parsed({"--no-window", "--no-proxy", "--proxy", "proxy:3128", "a"})->proxy.kind, Kind::None);
}

// The command line behind the gallery of the local site, in this process.
class CommandLineRunTest : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        useGallery({.albumsPerPage = 2, .imagesPerAlbum = 3});
        gallery.setList("/search/summer/", 1);
    }

    // Without the route, the site's host is reached only through a proxy that knows it.
    enum class Route { SiteOnLoopback, None };

    int run(std::vector<std::string> arguments, Route route = Route::SiteOnLoopback) {
        std::string error;
        auto commandLine = parseCommandLine(arguments, error);
        EXPECT_TRUE(commandLine) << error;
        std::FILE* messages = std::tmpfile();
        std::FILE* progress = std::tmpfile();
        const int code =
            runCommandLine(*commandLine, directory.path(), directory.path(), messages, progress,
                           [this, route](NetworkContext& network) {
                               if (route == Route::SiteOnLoopback)
                                   network.routeHostToLoopback(std::string(SITE_HOST), site.port());
                           });
        output = contents(messages);
        progressOutput = contents(progress);
        return code;
    }

    static std::string contents(std::FILE* file) {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, file))
            text.append(buffer, got);
        std::fclose(file);
        return text;
    }

    std::string searchAddress() const { return address("/search/summer/").toUtf8(); }

    std::string output;
    std::string progressOutput;
};

TEST_F(CommandLineRunTest, aWholeListEndsWithZeroAndEveryBoxPrinted) {
    EXPECT_EQ(run({"--no-window", "--folder", "saved", searchAddress()}), exitDownloaded);

    const auto albums = gallery.albumsOn("/search/summer/", 1);
    for (std::size_t k = 0; k < albums.size(); ++k)
        EXPECT_TRUE(
            holdsAlbum(listAlbumFolder(at("saved\\summer"), static_cast<int>(k) + 1, albums[k]), albums[k]));
    EXPECT_EQ(output,
              "【温馨提示】\n状态：分析数据完成\n\n原因：\n\n解决：\n\n说明：线程可调，其他禁止再输入\n\n"
              "【恭喜客官】\n状态：图片下载完成\n\n原因：\n\n重试：0\n\n");
    EXPECT_NE(progressOutput.find("图集 2/2 · 图片 3/3 · 100% · 下载完成：共保存 6 张，失败 0 张"),
              std::string::npos)
        << progressOutput;
}

TEST_F(CommandLineRunTest, aProxyCarriesEveryRequestOrTheAnalysisFailsThroughIt) {
    ForwardProxy proxy;
    proxy.routeHost(std::string(SITE_HOST), site.port());
    proxy.requireCredentials("user:secret");
    const std::string dead = "http://user:secret@127.0.0.1:" + std::to_string(unusedLoopbackPort());
    struct Case {
        std::vector<std::pair<std::string, std::string>> environment;
        std::vector<std::string> options;
        int exitCode;
    };
    const Case cases[] = {
        {{{"http_proxy", proxy.address("user:secret")}}, {}, exitDownloaded},
        {{{"http_proxy", dead}}, {"--proxy", proxy.address("user:secret")}, exitDownloaded},
        {{}, {"--proxy", dead}, exitOtherEnding},
        {{}, {"--proxy", proxy.address()}, exitOtherEnding},
    };
    int folder = 0;
    for (const Case& c : cases) {
        ProxyEnvironment environment(c.environment);
        std::vector<std::string> arguments = {"--no-window", "--folder", "saved" + std::to_string(++folder)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(searchAddress());
        // Nothing comes from the cache of the case before.
        std::filesystem::remove_all(directory.native() / "vrd");
        site.clearRequests();
        const int before = proxy.passedRequests();

        EXPECT_EQ(run(arguments, Route::None), c.exitCode) << folder;
        const int requests = static_cast<int>(site.requests().size());
        EXPECT_EQ(proxy.passedRequests() - before, requests) << folder;
        if (c.exitCode == exitDownloaded)
            EXPECT_GT(requests, 0) << folder;
        else
            EXPECT_NE(output.find("状态：分析数据失败"), std::string::npos) << output;
        EXPECT_EQ((output + progressOutput).find("secret"), std::string::npos) << folder;
    }
}

#ifdef _WIN32
TEST_F(CommandLineRunTest, theProxyOfInternetOptionsCarriesEveryRequestWhenTheEnvironmentNamesNone) {
    ForwardProxy proxy;
    proxy.routeHost(std::string(SITE_HOST), site.port());
    ProxyEnvironment environment;
    const std::string server = "127.0.0.1:" + std::to_string(proxy.port());
    // Other tests at the same time reach loopback addresses directly.
    InternetOptionsProxy options("http=" + server + ";https=" + server, "<local>;localhost;127.0.0.1");

    EXPECT_EQ(run({"--no-window", searchAddress()}, Route::None), exitDownloaded) << output;
    EXPECT_GT(proxy.passedRequests(), 0);
    EXPECT_EQ(proxy.passedRequests(), static_cast<int>(site.requests().size()));
}
#endif

TEST_F(CommandLineRunTest, theFinalCountIsTheImageFilesOnDiskThoughChecksFetchThemAgain) {
    // One image in three comes out small: each album is checked and fetched again, all of it.
    useGallery({.albumsPerPage = 2, .imagesPerAlbum = 3, .smallImageEvery = 3});
    gallery.setList("/search/summer/", 1);
    run({"--no-window", "--folder", "saved", searchAddress()});

    int saved = 0;
    int failed = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory.native() / "saved")) {
        if (entry.path().extension() == ".png")
            ++(isFailedImageFile(files::fromNativePath(entry.path().native())) ? failed : saved);
    }
    ASSERT_GT(failed, 0);
    EXPECT_GT(imageRequests(), saved + failed);
    EXPECT_NE(progressOutput.find("下载完成：共保存 " + std::to_string(saved) + " 张，失败 " +
                                  std::to_string(failed) + " 张"),
              std::string::npos)
        << progressOutput;
}

TEST_F(CommandLineRunTest, aFailedAnalysisEndsWithOne) {
    EXPECT_EQ(run({"--no-window", "--type", "category", "http://elsewhere.example/t/x/"}), exitOtherEnding);
    EXPECT_EQ(output, "【温馨提示】\n状态：分析数据失败\n\n原因：页面地址错误\n\n解决：正确输入地址\n\n");
    EXPECT_EQ(imageRequests(), 0);
}

TEST_F(CommandLineRunTest, aFailureOnTheWayEndsWithOneThoughTheDownloadCompletes) {
    gallery.setList("/t/xinggan/", 2);
    // The folder of list page 1 can't be made: a file holds its name.
    ASSERT_TRUE(files::createDirectories(at("saved")));
    ASSERT_TRUE(files::writeFile(at("saved\\1"), "in the way"));
    EXPECT_EQ(
        run({"--no-window", "--type", "category", "--folder", "saved", address("/t/xinggan/").toUtf8()}),
        exitOtherEnding);
    EXPECT_NE(output.find("原因：目录创建出错"), std::string::npos) << output;
    EXPECT_NE(output.find("状态：图片下载完成\n"), std::string::npos) << output;
}

TEST_F(CommandLineRunTest, aPageDownloadedBeforeNeedsForceAndSkipExistingAsksForNothingAgain) {
    ASSERT_TRUE(ensureDataDirectory(program));
    ASSERT_TRUE(files::writeFile(program.dataFile("c_x.q"_t), ""));
    EXPECT_EQ(run({"--no-window", searchAddress()}), exitDownloaded);
    const int firstRun = imageRequests();
    EXPECT_EQ(firstRun, 6);

    EXPECT_EQ(run({"--no-window", searchAddress()}), exitOtherEnding);
    EXPECT_NE(output.find("发现：这个页面地址曾被下载过"), std::string::npos);
    EXPECT_EQ(imageRequests(), firstRun);

    // Whole images already on disk are left out; the rows still end as downloaded.
    EXPECT_EQ(run({"--no-window", "--force", "--skip-existing", searchAddress()}), exitDownloaded);
    EXPECT_EQ(imageRequests(), firstRun);
    EXPECT_NE(output.find("状态：图片下载完成"), std::string::npos);
}

TEST_F(CommandLineRunTest, skipExistingFetchesAgainOnlyWhatIsCutShort) {
    EXPECT_EQ(run({"--no-window", searchAddress()}), exitDownloaded);
    const int firstRun = imageRequests();
    const auto album = gallery.albumsOn("/search/summer/", 1).front();
    const Text folder = listAlbumFolder(at("summer"), 1, album);
    const std::string image = gallery.image(album.id, 2);
    ASSERT_GT(image.size() - 1, 10240u);
    ASSERT_TRUE(files::writeFile(folder + "\\2.png"_t, image.substr(0, image.size() - 1)));

    EXPECT_EQ(run({"--no-window", "--skip-existing", searchAddress()}), exitDownloaded);
    EXPECT_EQ(imageRequests(), firstRun + 1);
    EXPECT_TRUE(holdsAlbum(folder, album));
}

TEST_F(CommandLineRunTest, ctrlCCancelsAndTheRunningImagesFinish) {
    useGallery({.albumsPerPage = 1, .imagesPerAlbum = 12});
    gallery.setList("/search/summer/", 1);
    serveGallery(std::chrono::milliseconds(300));
    site.trackInFlight("/img/");
    auto code = std::async(std::launch::async, [&] {
        return run({"--no-window", "--threads", "2", searchAddress()});
    });
    waitForImagesInFlight(2);
    requestCommandLineCancel();

    EXPECT_EQ(code.get(), exitInterrupted);
    EXPECT_EQ(imageRequests(), 2);
    const auto album = gallery.albumsOn("/search/summer/", 1).front();
    EXPECT_TRUE(holdsAlbum(listAlbumFolder(at("summer"), 1, album), {album.id, album.title, 2, {}, {}}));
    EXPECT_EQ(output.find("恭喜客官"), std::string::npos);
}

#ifndef _WIN32
// With logind on the bus, or with no bus at all (the fixture's bus is not there).
class CommandLineSleepLockTest : public CommandLineRunTest, public ::testing::WithParamInterface<Logind> {};

TEST_P(CommandLineSleepLockTest, aDownloadTheSystemMaySleepThroughSaysSoOnceInALineAndNoBox) {
    std::optional<MockSystemBus> bus;
    if (GetParam() == Logind::Mocked)
        bus.emplace(directory.native() / "system_bus_socket", Logind::Mocked);
    serveGallery(std::chrono::milliseconds(150)); // some rounds of the progress line
    EXPECT_EQ(run({"--no-window", "--threads", "1", searchAddress()}), exitDownloaded);

    EXPECT_EQ(output,
              "【温馨提示】\n状态：分析数据完成\n\n原因：\n\n解决：\n\n说明：线程可调，其他禁止再输入\n\n"
              "【恭喜客官】\n状态：图片下载完成\n\n原因：\n\n重试：0\n\n");
    const std::string notice = "无法阻止系统睡眠：连不上系统总线（No such file or directory）\n";
    const std::size_t at = progressOutput.find(notice);
    if (GetParam() == Logind::Mocked) {
        EXPECT_EQ(progressOutput.find("无法阻止系统睡眠"), std::string::npos) << progressOutput;
    } else {
        EXPECT_NE(at, std::string::npos) << progressOutput;
        EXPECT_EQ(progressOutput.find("无法阻止系统睡眠", at + 1), std::string::npos) << progressOutput;
    }
}

INSTANTIATE_TEST_SUITE_P(Buses, CommandLineSleepLockTest, ::testing::Values(Logind::Absent, Logind::Mocked));
#endif

} // namespace
