// Window start-up under its own Xvfb, beside a bare Qt widget program:
//   bare  exec of bench_bare_window -> its window mapped
//   main  exec of `vantiro` (main role) -> its first window mapped
//   link  with a main instance running and settled, exec of
//         `vantiro brisko://connect/<id>` -> the session window that the
//         main instance starts for it mapped
// each under three GL settings: QT_XCB_GL_INTEGRATION=xcb_glx (the xcb GL
// integration loaded, as Qt does by default), =none (skipped), and unset
// (what the host runner chooses by itself). Runs are interleaved, because
// the machine is shared and its load drifts; the figures are medians.
// Usage: bench_startup [runs per case, default 10]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A display number of our own: from :140 up, the first without a socket
// or a lock, so that other X servers on the machine are left alone.
int freeDisplay()
{
    for (int n = 140; n < 400; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
    }
    return -1;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& logPath)
{
    std::vector<char*> a;
    for (const auto& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    std::vector<char*> e;
    for (const auto& s : env)
        e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", a[0], std::strerror(rc));
        return -1;
    }
    return pid;
}

// Ends a process we started (or adopted as subreaper) and reaps it.
void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto t0 = Clock::now();
    while (msSince(t0) < 5000) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Orphans of the main instance (its session windows) come to us.
void reapOrphans()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

pid_t parentOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString s = QString::fromLatin1(stat.readAll());
    const QStringList fields = s.mid(s.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    return fields.size() > 1 ? pid_t(fields[1].toLongLong()) : -1;
}

// Watches the root window for top-level windows being mapped.
class MapWatch {
public:
    explicit MapWatch(const std::string& display)
    {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
        if (reply) {
            pidAtom_ = reply->atom;
            std::free(reply);
        }
        xcb_flush(c_);
        ok_ = true;
    }
    ~MapWatch()
    {
        if (c_)
            xcb_disconnect(c_);
    }
    bool ok() const { return ok_; }

    // Forgets what was mapped before now.
    void drain()
    {
        xcb_flush(c_);
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_))
            std::free(ev);
    }

    // The time at which a window that `accept` takes (by its owner's pid)
    // was mapped, as seen here; none after timeoutMs.
    // `watched`, when given, is a process whose end is noted in *endedAt.
    std::optional<Clock::time_point> waitForMap(const std::function<bool(pid_t)>& accept, int timeoutMs,
                                                pid_t* ownerOut = nullptr, pid_t watched = -1,
                                                std::optional<Clock::time_point>* endedAt = nullptr)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        const int pidFd = watched > 0 ? int(::syscall(SYS_pidfd_open, watched, 0)) : -1;
        pollfd pfd[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {pidFd, POLLIN, 0}};
        std::optional<Clock::time_point> found;
        while (Clock::now() < until) {
            xcb_generic_event_t* ev = xcb_poll_for_event(c_);
            if (!ev) {
                if (xcb_connection_has_error(c_))
                    break;
                const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
                ::poll(pfd, pfd[1].fd >= 0 ? 2 : 1, std::max(1, std::min(left, 50)));
                if (pfd[1].fd >= 0 && (pfd[1].revents & POLLIN)) {
                    if (endedAt)
                        *endedAt = Clock::now();
                    pfd[1].fd = -1; // noted once
                }
                continue;
            }
            const auto at = Clock::now();
            const bool isMap = (ev->response_type & 0x7f) == XCB_MAP_NOTIFY;
            xcb_window_t window = 0;
            bool popup = false;
            if (isMap) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                window = m->window;
                popup = m->override_redirect;
            }
            std::free(ev);
            if (!isMap || popup)
                continue;
            const pid_t owner = ownerOf(window);
            if (accept(owner)) {
                if (ownerOut)
                    *ownerOut = owner;
                found = at;
                break;
            }
        }
        if (pidFd >= 0)
            ::close(pidFd);
        return found;
    }

private:
    pid_t ownerOf(xcb_window_t w)
    {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    bool ok_ = false;
};

struct Setting {
    const char* name;
    const char* glIntegration; // nullptr: unset
};

const Setting kSettings[] = {
    {"GL (xcb_glx)", "xcb_glx"},
    {"no GL (none)", "none"},
    {"runner default", nullptr},
};

class Bench {
public:
    Bench(const QString& binDir, const QString& home, const std::string& display) :
        bare_((binDir + "/bench_bare_window").toStdString()), vantiro_((binDir + "/vantiro").toStdString()),
        home_(home), display_(display), watch_(display)
    {
        log_ = (home + "/children.log").toStdString();
    }

    bool ok() const { return watch_.ok(); }

    std::vector<std::string> envFor(const Setting& s) const
    {
        std::vector<std::string> env;
        static const char* const replaced[] = {"DISPLAY", "QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION",
                                               "TESSARO_STATE_DIR", "HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME",
                                               "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                               "WAYLAND_DISPLAY"};
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            const std::string key = kv.substr(0, kv.find('='));
            if (std::find_if(std::begin(replaced), std::end(replaced), [&](const char* r) { return key == r; })
                == std::end(replaced))
                env.push_back(kv);
        }
        const std::string h = home_.toStdString();
        env.push_back("DISPLAY=" + display_);
        env.push_back("QT_QPA_PLATFORM=xcb");
        if (s.glIntegration)
            env.push_back(std::string("QT_XCB_GL_INTEGRATION=") + s.glIntegration);
        env.push_back("HOME=" + h);
        env.push_back("TESSARO_STATE_DIR=" + h + "/state");
        env.push_back("XDG_RUNTIME_DIR=" + h + "/runtime");
        env.push_back("XDG_DATA_HOME=" + h + "/data");
        env.push_back("XDG_CONFIG_HOME=" + h + "/config");
        env.push_back("XDG_STATE_HOME=" + h + "/xstate");
        env.push_back("XDG_CACHE_HOME=" + h + "/cache");
        return env;
    }

    // exec -> first mapped window of the started process.
    std::optional<double> startAlone(const std::string& program, const Setting& s)
    {
        watch_.drain();
        const auto t0 = Clock::now();
        const pid_t pid = spawn({program}, envFor(s), log_);
        if (pid < 0)
            return std::nullopt;
        const auto at = watch_.waitForMap([pid](pid_t owner) { return owner == pid; }, 20000);
        stop(pid);
        reapOrphans();
        if (!at)
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(*at - t0).count();
    }

    // With a settled main instance, exec of a second start with a link ->
    // the main instance's new session window mapped. handOverMs gets the
    // time until the second start had ended.
    std::optional<double> link(const Setting& s, double* handOverMs)
    {
        const auto env = envFor(s);
        watch_.drain();
        const pid_t main = spawn({vantiro_}, env, log_);
        if (main < 0)
            return std::nullopt;
        std::optional<double> result;
        pid_t session = -1;
        if (watch_.waitForMap([main](pid_t owner) { return owner == main; }, 20000)) {
            // Past the main instance's own start-up tasks (two seconds in).
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            watch_.drain();
            const auto t0 = Clock::now();
            const pid_t second = spawn({vantiro_, "brisko://connect/123456789"}, env, log_);
            std::optional<Clock::time_point> secondEnd;
            // Only a window of a process that the main instance started.
            const auto at = watch_.waitForMap(
                [&](pid_t owner) { return owner > 0 && owner != second && parentOf(owner) == main; }, 20000,
                &session, second, &secondEnd);
            if (at) {
                result = std::chrono::duration<double, std::milli>(*at - t0).count();
                if (handOverMs && secondEnd)
                    *handOverMs = std::chrono::duration<double, std::milli>(*secondEnd - t0).count();
            }
            stop(second);
        }
        stop(session);
        stop(main);
        reapOrphans();
        return result;
    }

    std::string bare_;
    std::string vantiro_;

private:
    QString home_;
    std::string display_;
    std::string log_;
    MapWatch watch_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString binDir = QCoreApplication::applicationDirPath();
    for (const char* p : {"/bench_bare_window", "/vantiro", "/libdeskui.so"}) {
        if (!QFileInfo::exists(binDir + p)) {
            std::fprintf(stderr, "missing %s%s: build the project first\n", qPrintable(binDir), p);
            return 1;
        }
    }
    // Session windows left behind by an ended main instance come to us, so
    // that every run leaves nothing running.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const int n = freeDisplay();
    if (n < 0) {
        std::fprintf(stderr, "no free display number\n");
        return 1;
    }
    const std::string display = ":" + std::to_string(n);
    const pid_t xvfb = spawn({"/usr/bin/Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                             {"PATH=/usr/bin:/bin"}, (home.path() + "/xvfb.log").toStdString());
    if (xvfb < 0)
        return 1;
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
    for (int i = 0; i < 500 && !QFile::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    int rc = 0;
    {
        Bench bench(binDir, home.path(), display);
        if (!bench.ok()) {
            std::fprintf(stderr, "cannot reach Xvfb on %s\n", display.c_str());
            stop(xvfb);
            return 1;
        }
        std::printf("display %s, %d runs per case, interleaved\n", display.c_str(), runs);
        std::fflush(stdout);

        // [setting][case] -> times in ms
        std::map<std::string, std::map<std::string, std::vector<double>>> times;
        std::map<std::string, std::vector<double>> handOver;
        int failures = 0;
        // Round 0 warms the page cache and the core's state folder; it is
        // not counted.
        for (int round = 0; round <= runs; ++round) {
            for (const Setting& s : kSettings) {
                auto keep = [&](const char* what, std::optional<double> ms) {
                    if (!ms) {
                        ++failures;
                        std::fprintf(stderr, "%s / %s: no window mapped\n", s.name, what);
                    } else if (round > 0) {
                        times[s.name][what].push_back(*ms);
                    }
                };
                keep("bare", bench.startAlone(bench.bare_, s));
                keep("main", bench.startAlone(bench.vantiro_, s));
                double h = 0;
                keep("link", bench.link(s, &h));
                if (round > 0 && h > 0)
                    handOver[s.name].push_back(h);
            }
            std::fprintf(stderr, "round %d of %d done\n", round, runs);
        }

        std::printf("\nmedian ms (exec -> window mapped)\n");
        std::printf("%-16s %9s %9s %9s %20s\n", "setting", "bare", "main", "link", "second start ended");
        for (const Setting& s : kSettings) {
            auto& t = times[s.name];
            std::printf("%-16s %9.1f %9.1f %9.1f %20.1f\n", s.name, median(t["bare"]), median(t["main"]),
                        median(t["link"]), median(handOver[s.name]));
        }
        // The runner chooses the GL setting itself, so its row is measured
        // against the bare window under the setting it chose (none); the
        // bare window left to Qt's default loads the GL integration.
        std::printf("\nratios against the bare window under the same setting (target <= 1.2)\n");
        const double bareNoGl = median(times[kSettings[1].name]["bare"]);
        for (const Setting& s : kSettings) {
            auto& t = times[s.name];
            const double bare = s.glIntegration ? median(t["bare"]) : bareNoGl;
            if (bare <= 0)
                continue;
            const double m = median(t["main"]) / bare;
            const double l = median(t["link"]) / bare;
            std::printf("%-16s main %.2f%s  link %.2f%s%s\n", s.name, m, m > 1.2 ? " (over)" : "", l,
                        l > 1.2 ? " (over)" : "", s.glIntegration ? "" : "  (bare window without GL)");
        }
        auto& runner = times[kSettings[2].name];
        const double bareDefault = median(runner["bare"]);
        if (bareDefault > 0)
            std::printf("%-16s main %.2f  link %.2f  (runner default against a bare window left to Qt's default)\n",
                        "", median(runner["main"]) / bareDefault, median(runner["link"]) / bareDefault);
        if (failures) {
            std::printf("\n%d runs mapped no window; see %s/children.log\n", failures, qPrintable(home.path()));
            home.setAutoRemove(false);
            rc = 2;
        }
    }
    stop(xvfb);
    return rc;
}
