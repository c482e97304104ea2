// Window start-up under its own Xvfb, beside a bare Qt widget program:
//   bare  exec of bench_bare_window -> its window mapped
//   main  exec of `vantiro` (main role) -> its first window that stays
//         mapped (500 ms without being unmapped or destroyed)
//   link  with a main instance running and settled, exec of
//         `vantiro brisko://connect/<id>` -> the session window that the
//         main instance starts for it mapped (to stay), and -> the first
//         frame of the simulated peer painted in it (read back from the X
//         server), and the first frame measured from the window's map
// each under three GL settings: QT_XCB_GL_INTEGRATION=xcb_glx (the xcb GL
// integration loaded, as Qt does by default), =none (skipped), and unset
// (what the host runner chooses by itself). Top-levels of ours that were
// mapped and went again within 500 ms are counted as transient; there
// should be none. Idle memory: the resident size of the bare window 1 s
// after it mapped, of the main instance once settled and of the session
// window 1 s after its first frame.
// The machine is shared and its load drifts, so the bench, Xvfb and every
// program it starts are pinned to the same CPUs (BENCH_STARTUP_CPUS, by
// default the last two), two warm-up rounds fill the caches, and each
// counted round is a pair: the bare window beside the client, in
// alternating order. Figures are min/median/max; ratios are taken within
// each pair and summarised the same way; the load is printed with them.
// CPU time: of the bare and the main window's process until their window
// was seen mapped; of a link, what the second start, the main instance and
// the session window's process used from the link's exec to the session
// window's map (a process that existed before the exec counts from then).
// Usage: bench_startup [pairs per case, default 10]; BENCH_STARTUP_VERBOSE=1
// lists every window mapped, unmapped and destroyed on stderr;
// BENCH_STARTUP_SETTINGS=runner (or GL, no, comma-separated) runs only
// those GL settings. BENCH_SMOKE=1, the test suite's smoke run, skips the
// warm-up rounds: it shows that the bench runs and prints its table, its
// figures measure nothing.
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
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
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

// Ends a process we started, reaps it and gives the CPU time it used, in
// ms (user and system, from the kernel's accounting of the reaped child).
double stopCountingCpu(pid_t pid)
{
    if (pid <= 0)
        return 0;
    ::kill(pid, SIGTERM);
    rusage usage {};
    const auto t0 = Clock::now();
    while (msSince(t0) < 5000) {
        int status = 0;
        const pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
        if (r == pid)
            return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        if (r < 0 && errno == ECHILD)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::wait4(pid, nullptr, 0, &usage);
    return 0;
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

// Resident memory of a process, in MB; 0 once it is gone.
double rssMb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A file of /proc has no size, so it is read whole.
    for (const QByteArray& line : status.read(64 * 1024).split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// CPU time a process has used, all its threads, in ms (from the
// scheduler's own accounting, in nanoseconds); 0 once it is gone. Unlike
// the wall clock, it hardly grows with the machine's load.
double cpuMs(pid_t pid)
{
    if (pid <= 0)
        return 0;
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ms = 0;
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            ms += f.read(256).split(' ').value(0).toDouble() / 1e6;
    }
    return ms;
}

// Watches the root window for top-level windows being mapped, unmapped and
// destroyed, and reads pixels back from them.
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

    struct Mapped {
        Clock::time_point at;
        xcb_window_t window = 0;
        pid_t owner = -1;
        // When it first showed the peer's picture, if it was looked for.
        std::optional<Clock::time_point> frameAt;
        // CPU time its owner had used by then, all threads, in ms.
        double ownerCpuMs = 0;
        // The same of the process given as `alsoCpuOf`.
        double alsoCpuMs = 0;
    };
    // Windows of ours that were mapped and went again within the steady
    // time, with their sizes.
    std::vector<std::string> transients;

    // The first window that `accept` takes (by its owner's pid) and that
    // stays mapped for steadyMs (any window that goes sooner is noted in
    // `transients`), with the time it was mapped; none after
    // timeoutMs. `watched`, when given, is a process whose end is noted in
    // *endedAt.
    // With `tint`, the accepted windows are looked at for the peer's
    // picture meanwhile (see showsFrame).
    std::optional<Mapped> waitForSteadyMap(const std::function<bool(pid_t)>& accept, int timeoutMs, int steadyMs = 500,
                                           pid_t watched = -1, std::optional<Clock::time_point>* endedAt = nullptr,
                                           std::optional<uint8_t> tint = std::nullopt, pid_t alsoCpuOf = -1)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        const int pidFd = watched > 0 ? int(::syscall(SYS_pidfd_open, watched, 0)) : -1;
        pollfd pfd[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {pidFd, POLLIN, 0}};
        std::vector<std::pair<Mapped, std::string>> candidates;
        std::optional<Mapped> found;
        const auto steady = std::chrono::milliseconds(steadyMs);
        while (!found && Clock::now() < until) {
            for (auto& [m, size] : candidates) {
                if (!accept(m.owner))
                    continue;
                if (tint && !m.frameAt && showsFrame(m.window, *tint))
                    m.frameAt = Clock::now();
                if (Clock::now() - m.at >= steady) {
                    found = m;
                    break;
                }
            }
            if (found)
                break;
            xcb_generic_event_t* ev = xcb_poll_for_event(c_);
            if (!ev) {
                if (xcb_connection_has_error(c_))
                    break;
                const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
                ::poll(pfd, pfd[1].fd >= 0 ? 2 : 1, std::max(1, std::min(left, tint ? 2 : 5)));
                if (pfd[1].fd >= 0 && (pfd[1].revents & POLLIN)) {
                    if (endedAt)
                        *endedAt = Clock::now();
                    pfd[1].fd = -1; // noted once
                }
                continue;
            }
            const auto at = Clock::now();
            const uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                const xcb_window_t window = m->window;
                const bool popup = m->override_redirect;
                std::free(ev);
                if (popup)
                    continue;
                // Every window on this server is ours: each is watched for
                // going again too soon.
                const pid_t owner = ownerOf(window);
                candidates.push_back(
                    {Mapped {at, window, owner, std::nullopt, cpuMs(owner), cpuMs(alsoCpuOf)}, sizeOf(window)});
                if (verbose_)
                    std::fprintf(stderr, "  map %#x %s pid %d\n", window, candidates.back().second.c_str(),
                                 candidates.back().first.owner);
                continue;
            }
            xcb_window_t gone = 0;
            if (type == XCB_UNMAP_NOTIFY)
                gone = reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window;
            else if (type == XCB_DESTROY_NOTIFY)
                gone = reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window;
            std::free(ev);
            if (!gone)
                continue;
            if (verbose_)
                std::fprintf(stderr, "  %s %#x\n", type == XCB_UNMAP_NOTIFY ? "unmap" : "destroy", gone);
            for (auto it = candidates.begin(); it != candidates.end(); ++it) {
                if (it->first.window == gone && at - it->first.at < steady) {
                    transients.push_back(it->second);
                    candidates.erase(it);
                    break;
                }
            }
        }
        if (pidFd >= 0)
            ::close(pidFd);
        return found;
    }

    // When the window first shows the simulated peer's picture (see
    // showsFrame), polled every 2 ms.
    std::optional<Clock::time_point> waitForFrame(xcb_window_t window, uint8_t tint, int timeoutMs)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < until) {
            if (showsFrame(window, tint))
                return Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    // Whether the window shows the simulated peer's picture: a strip
    // across its middle mostly in the peer's tint (its red channel, which
    // scaling leaves as it is) and not grey (its blue, a gradient across
    // the picture, is far from the red in the middle), read back from the
    // server.
    bool showsFrame(xcb_window_t window, uint8_t tint)
    {
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        if (!g)
            return false;
        const int w = g->width;
        const int h = g->height;
        std::free(g);
        const int stripW = std::min(64, w);
        if (stripW <= 0)
            return false;
        auto* img = xcb_get_image_reply(c_,
                                        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t((w - stripW) / 2),
                                                      int16_t(h / 2 + 7), uint16_t(stripW), 1, ~0u),
                                        nullptr);
        if (!img)
            return false;
        const uint8_t* px = xcb_get_image_data(img);
        const int len = xcb_get_image_data_length(img);
        int tinted = 0;
        for (int i = 0; i + 3 < len; i += 4)
            // Grey of the same red (a dark theme's surface) is no picture.
            tinted += std::abs(int(px[i + 2]) - int(tint)) <= 2 && std::abs(int(px[i]) - int(px[i + 2])) > 8 ? 1 : 0;
        std::free(img);
        return tinted * 4 >= stripW * 3;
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

    std::string sizeOf(xcb_window_t w)
    {
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        if (!g)
            return "?";
        const std::string s = std::to_string(g->width) + "x" + std::to_string(g->height);
        std::free(g);
        return s;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    bool ok_ = false;
    // BENCH_STARTUP_VERBOSE=1 lists every map, unmap and destroy.
    const bool verbose_ = qEnvironmentVariableIntValue("BENCH_STARTUP_VERBOSE") == 1;
};

// The red of the simulated peer's picture, unless a profile tints it.
constexpr uint8_t kPeerTint = 0x40;

// Rounds run before the counted ones, to warm the page cache, the font
// cache and the core's state folder.
constexpr int kWarmUpRounds = 2;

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
                                               "WAYLAND_DISPLAY", "TESSARO_SIM_PEER"};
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
        // The session window's peer sends frames, so that its first can be
        // seen.
        env.push_back("TESSARO_SIM_PEER=1");
        return env;
    }

    struct Run {
        std::optional<double> mappedMs;
        std::optional<double> cpuMs;
        double rssMb = 0;
    };

    // exec -> first window of the started process that stays mapped; its
    // resident size once idle (idleMs after that).
    Run startAlone(const std::string& program, const Setting& s, int idleMs)
    {
        watch_.drain();
        const auto t0 = Clock::now();
        const pid_t pid = spawn({program}, envFor(s), log_);
        if (pid < 0)
            return {};
        Run run;
        if (const auto m = watch_.waitForSteadyMap([pid](pid_t owner) { return owner == pid; }, 20000)) {
            run.mappedMs = std::chrono::duration<double, std::milli>(m->at - t0).count();
            run.cpuMs = m->ownerCpuMs;
            const auto idleAt = m->at + std::chrono::milliseconds(idleMs);
            if (idleAt > Clock::now())
                std::this_thread::sleep_until(idleAt);
            run.rssMb = rssMb(pid);
        }
        stop(pid);
        reapOrphans();
        return run;
    }

    struct LinkRun {
        std::optional<double> mappedMs;
        std::optional<double> frameMs;
        std::optional<double> handOverMs;
        std::optional<double> cpuMs;
        double mainRssMb = 0;
        double sessionRssMb = 0;
    };

    // With a settled main instance, exec of a second start with a link ->
    // the main instance's new session window mapped to stay, and -> the
    // peer's first frame painted in it.
    LinkRun link(const Setting& s)
    {
        const auto env = envFor(s);
        watch_.drain();
        const pid_t main = spawn({vantiro_}, env, log_);
        if (main < 0)
            return {};
        LinkRun run;
        pid_t session = -1;
        if (watch_.waitForSteadyMap([main](pid_t owner) { return owner == main; }, 20000)) {
            // Past the main instance's own start-up tasks (two seconds in).
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            run.mainRssMb = rssMb(main);
            // CPU time already used by the main instance and by processes
            // it started ahead, if any, so that the link counts only its own.
            std::map<pid_t, double> cpuBefore;
            for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                const pid_t pid = pid_t(entry.toInt());
                if (pid > 0 && parentOf(pid) == main)
                    cpuBefore[pid] = cpuMs(pid);
            }
            cpuBefore[main] = cpuMs(main);
            watch_.drain();
            const auto t0 = Clock::now();
            const pid_t second = spawn({vantiro_, "brisko://connect/123456789"}, env, log_);
            std::optional<Clock::time_point> secondEnd;
            // Only a window of a process that the main instance started.
            const auto m = watch_.waitForSteadyMap(
                [&](pid_t owner) { return owner > 0 && owner != second && parentOf(owner) == main; }, 20000, 500,
                second, &secondEnd, kPeerTint, main);
            // The second start has ended by now: it is reaped here, and
            // its CPU time read with it.
            double secondCpuMs = 0;
            const bool reaped = m && secondEnd;
            if (reaped)
                secondCpuMs = stopCountingCpu(second);
            if (m) {
                session = m->owner;
                run.mappedMs = std::chrono::duration<double, std::milli>(m->at - t0).count();
                if (secondEnd) {
                    run.handOverMs = std::chrono::duration<double, std::milli>(*secondEnd - t0).count();
                    const double windowCpu = m->ownerCpuMs - (cpuBefore.count(m->owner) ? cpuBefore[m->owner] : 0);
                    run.cpuMs = secondCpuMs + (m->alsoCpuMs - cpuBefore[main]) + windowCpu;
                }
                const auto frame = m->frameAt ? m->frameAt : watch_.waitForFrame(m->window, kPeerTint, 10000);
                if (frame) {
                    run.frameMs = std::chrono::duration<double, std::milli>(*frame - t0).count();
                    std::this_thread::sleep_until(*frame + std::chrono::seconds(1));
                    run.sessionRssMb = rssMb(session);
                }
            }
            if (!reaped)
                stop(second);
        }
        stop(session);
        stop(main);
        reapOrphans();
        return run;
    }

    MapWatch& watch() { return watch_; }

    std::string bare_;
    std::string vantiro_;

private:
    QString home_;
    std::string display_;
    std::string log_;
    MapWatch watch_;
};

// The CPUs the bench and everything it starts run on: BENCH_STARTUP_CPUS
// ("6,7" or "4-7"), by default the last two of the machine. The bare window
// and the client then compete for the same cores, whatever else runs.
bool pinToCpus(std::string* described)
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::vector<int> cpus;
    const QString spec = qEnvironmentVariable("BENCH_STARTUP_CPUS");
    if (spec.isEmpty()) {
        for (long c = std::max(0L, count - 2); c < count; ++c)
            cpus.push_back(int(c));
    } else {
        for (const QString& part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList range = part.split(QLatin1Char('-'));
            const int from = range.value(0).toInt();
            const int to = range.size() > 1 ? range.value(1).toInt() : from;
            for (int c = from; c <= to && c < count; ++c)
                cpus.push_back(c);
        }
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) {
        CPU_SET(c, &set);
        *described += (described->empty() ? "" : ",") + std::to_string(c);
    }
    return !cpus.empty() && ::sched_setaffinity(0, sizeof set, &set) == 0;
}

// The machine's load: the 1-minute average and the tasks runnable now.
std::string loadNow()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> fields = f.read(256).trimmed().split(' ');
    return "load " + fields.value(0).toStdString() + ", runnable "
        + fields.value(3).split('/').value(0).toStdString();
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.read(256).split(' ').value(0).toDouble();
}

std::string stats(std::vector<double> v, const char* format = "%.1f/%.1f/%.1f")
{
    char buf[96];
    if (v.empty())
        return std::string("-");
    std::sort(v.begin(), v.end());
    std::snprintf(buf, sizeof buf, format, v.front(), median(v), v.back());
    return std::string(buf);
}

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
    // BENCH_STARTUP_SETTINGS picks GL settings by their first word (GL, no,
    // runner), comma-separated; all three by default.
    std::vector<Setting> settings;
    const QStringList wanted = qEnvironmentVariable("BENCH_STARTUP_SETTINGS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const Setting& s : kSettings) {
        const QString first = QString::fromLatin1(s.name).section(QLatin1Char(' '), 0, 0);
        if (wanted.isEmpty() || wanted.contains(first, Qt::CaseInsensitive))
            settings.push_back(s);
    }
    if (settings.empty()) {
        std::fprintf(stderr, "BENCH_STARTUP_SETTINGS names none of GL, no, runner\n");
        return 1;
    }
    std::string cpus;
    if (!pinToCpus(&cpus)) {
        std::fprintf(stderr, "cannot pin to the CPUs %s\n", cpus.c_str());
        return 1;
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
        const int warmUpRounds = qEnvironmentVariableIntValue("BENCH_SMOKE") == 1 ? 0 : kWarmUpRounds;
        const std::string loadBefore = loadNow();
        std::printf("display %s, pinned to CPUs %s (with Xvfb), %d pairs per case after %d warm-up rounds, "
                    "bare and client alternated; %s\n",
                    display.c_str(), cpus.c_str(), runs, warmUpRounds, loadBefore.c_str());
        std::fflush(stdout);

        // [setting][case] -> times in ms, or MB; [setting][ratio] -> the
        // client's figure over the bare window's of the same pair
        std::map<std::string, std::map<std::string, std::vector<double>>> times;
        std::map<std::string, std::map<std::string, std::vector<double>>> ratios;
        std::vector<double> loads;
        int failures = 0;
        size_t transientsBefore = 0;
        std::map<std::string, std::vector<std::string>> transients;
        auto noteTransients = [&](const std::string& what) {
            auto& all = bench.watch().transients;
            for (size_t i = transientsBefore; i < all.size(); ++i)
                transients[what].push_back(all[i]);
            transientsBefore = all.size();
        };
        // The warm-up rounds fill the page cache and the core's state
        // folder; they are not counted. Within a round the bare window goes
        // first in even rounds and last in odd ones, so that a drifting
        // load weighs on both sides of a pair alike.
        for (int round = 1 - warmUpRounds; round <= runs; ++round) {
            const bool counted = round > 0;
            for (const Setting& s : settings) {
                auto keep = [&](const char* what, std::optional<double> ms) {
                    if (!ms) {
                        ++failures;
                        std::fprintf(stderr, "%s / %s: nothing seen\n", s.name, what);
                    } else if (counted) {
                        times[s.name][what].push_back(*ms);
                    }
                };
                auto keepMb = [&](const char* what, double mb) {
                    if (counted && mb > 0)
                        times[s.name][what].push_back(mb);
                };
                // The bare window's yardstick for the runner's own choice
                // is the one without GL (what the runner chooses).
                const Setting& bareSetting = s.glIntegration ? s : kSettings[1];
                Bench::Run bare;
                Bench::Run main;
                Bench::LinkRun l;
                auto runBare = [&] {
                    bare = bench.startAlone(bench.bare_, bareSetting, 1000);
                    keep("bare", bare.mappedMs);
                    if (counted && bare.cpuMs)
                        times[s.name]["bare CPU"].push_back(*bare.cpuMs);
                    keepMb("bare RSS", bare.rssMb);
                    noteTransients("bare");
                };
                auto runClient = [&] {
                    main = bench.startAlone(bench.vantiro_, s, 0);
                    keep("main", main.mappedMs);
                    if (counted && main.cpuMs)
                        times[s.name]["main CPU"].push_back(*main.cpuMs);
                    noteTransients("main");
                    l = bench.link(s);
                    keep("link", l.mappedMs);
                    keep("link frame", l.frameMs);
                    if (l.mappedMs && l.frameMs)
                        keep("mapped to frame", *l.frameMs - *l.mappedMs);
                    if (l.handOverMs && counted)
                        times[s.name]["second start ended"].push_back(*l.handOverMs);
                    if (l.cpuMs && counted)
                        times[s.name]["link CPU"].push_back(*l.cpuMs);
                    keepMb("main RSS", l.mainRssMb);
                    keepMb("session RSS", l.sessionRssMb);
                    noteTransients("link");
                };
                if (round % 2 == 0) {
                    runBare();
                    runClient();
                } else {
                    runClient();
                    runBare();
                }
                if (!counted)
                    continue;
                auto& r = ratios[s.name];
                if (bare.mappedMs && *bare.mappedMs > 0) {
                    if (main.mappedMs)
                        r["main"].push_back(*main.mappedMs / *bare.mappedMs);
                    if (l.mappedMs)
                        r["link"].push_back(*l.mappedMs / *bare.mappedMs);
                }
                if (bare.cpuMs && main.cpuMs && *bare.cpuMs > 0)
                    r["main CPU"].push_back(*main.cpuMs / *bare.cpuMs);
                if (bare.cpuMs && l.cpuMs && *bare.cpuMs > 0)
                    r["link CPU"].push_back(*l.cpuMs / *bare.cpuMs);
                if (bare.rssMb > 0) {
                    if (l.mainRssMb > 0)
                        r["main RSS"].push_back(l.mainRssMb / bare.rssMb);
                    if (l.sessionRssMb > 0)
                        r["session RSS"].push_back(l.sessionRssMb / bare.rssMb);
                }
            }
            if (counted)
                loads.push_back(loadAverage());
            std::fprintf(stderr, "round %d of %d done, %s\n", round, runs, loadNow().c_str());
        }

        const char* const columns[] = {"bare", "main", "link", "link frame", "mapped to frame", "second start ended"};
        std::printf("\nms from exec, min/median/max (link frame: the first frame painted; mapped to frame: from the "
                    "session window's map; the runner's row has the bare window without GL)\n");
        std::printf("%-16s", "setting");
        for (const char* c : columns)
            std::printf(" %20s", c);
        std::printf("\n");
        for (const Setting& s : settings) {
            std::printf("%-16s", s.name);
            for (const char* c : columns)
                std::printf(" %20s", stats(times[s.name][c]).c_str());
            std::printf("\n");
        }
        std::printf("\nCPU time used by the process until its window was seen mapped, all threads, ms, "
                    "min/median/max (hardly changed by the load; link: the second start, the main instance and "
                    "the session window's process from the link's exec to the map)\n");
        std::printf("%-16s %20s %20s %20s\n", "setting", "bare", "main", "link");
        for (const Setting& s : settings) {
            auto& t = times[s.name];
            std::printf("%-16s %20s %20s %20s\n", s.name, stats(t["bare CPU"]).c_str(), stats(t["main CPU"]).c_str(),
                        stats(t["link CPU"]).c_str());
        }
        std::printf("\nidle resident memory, MB, min/median/max\n");
        std::printf("%-16s %20s %20s %20s\n", "setting", "bare", "main", "session window");
        for (const Setting& s : settings) {
            auto& t = times[s.name];
            std::printf("%-16s %20s %20s %20s\n", s.name, stats(t["bare RSS"]).c_str(), stats(t["main RSS"]).c_str(),
                        stats(t["session RSS"]).c_str());
        }
        // Each ratio is taken within a pair (the client's run and the bare
        // window's beside it), so that the load of the moment divides out.
        std::printf("\nratios within pairs against the bare window, min/median/max "
                    "(targets: main 1.3, link 2.0, main RSS 1.5, session RSS 2.0; main CPU, link CPU: the CPU time's ratio)\n");
        const std::pair<const char*, double> targets[] = {
            {"main", 1.3}, {"main CPU", 1.3}, {"link", 2.0}, {"link CPU", 2.0}, {"main RSS", 1.5}, {"session RSS", 2.0}};
        std::printf("%-16s", "setting");
        for (const auto& [what, target] : targets)
            std::printf(" %22s", what);
        std::printf("\n");
        for (const Setting& s : settings) {
            std::printf("%-16s", s.name);
            for (const auto& [what, target] : targets) {
                const auto& v = ratios[s.name][what];
                std::string cell = stats(v, "%.2f/%.2f/%.2f");
                if (!v.empty() && median(v) > target)
                    cell += " (over)";
                std::printf(" %22s", cell.c_str());
            }
            std::printf("\n");
        }
        std::printf("\nmapped to first frame, median: target 100 ms plus the frame's own transit\n");
        std::printf("transient top-levels (mapped and gone within 500 ms):");
        size_t total = 0;
        for (const auto& [what, sizes] : transients) {
            std::printf(" %s %zu", what.c_str(), sizes.size());
            if (!sizes.empty())
                std::printf(" (first %s)", sizes.front().c_str());
            total += sizes.size();
        }
        std::printf("%s\n", total ? "" : " none");
        std::printf("machine load: before %s; 1-minute average over the counted rounds %s; after %s\n",
                    loadBefore.c_str(), stats(loads, "%.1f/%.1f/%.1f").c_str(), loadNow().c_str());
        if (failures) {
            std::printf("\n%d runs saw nothing; see %s/children.log\n", failures, qPrintable(home.path()));
            home.setAutoRemove(false);
            rc = 2;
        }
    }
    stop(xvfb);
    return rc;
}
