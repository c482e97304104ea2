// The texts the stand-in core shows for the UI's text keys: one table, a
// row per key, with its Chinese text and, for a key that is no English
// text itself ("relay_hint_tip"), its English one. Every English key the
// interface passes to translate has a row (test_core_translations checks
// that against the sources); a key without one comes back as it was sent.
#include "ui_texts.h"

#include <QHash>

namespace {

// key is what the UI passes and zh the Chinese text. en is nullptr when the key is itself the
// English text, and uiText then returns the key unchanged outside Chinese locales.
struct UiText {
    const char* key;
    const char* zh;
    const char* en; // only for keys that are no English text
};

// tables() reads this once into hashes. A repeated key would be replaced by its later row because
// QHash::insert overwrites. Different keys may share a Chinese text, as "Password Error" and
// "Wrong Password" do. The "%1" placeholder is kept in the Chinese text, so the returned string
// can still take the same argument.
const UiText kUiTexts[] = {
    // Common buttons and words.
    {"OK", "确定", nullptr},
    {"Cancel", "取消", nullptr},
    {"Close", "关闭", nullptr},
    {"Retry", "重试", nullptr},
    {"Reconnect", "重新连接", nullptr},
    {"Skip", "跳过", nullptr},
    {"Add", "添加", nullptr},
    {"Action", "操作", nullptr},
    {"Back", "返回", nullptr},
    {"Copy", "复制", nullptr},
    {"Copied", "已复制", nullptr},
    {"Error", "错误", nullptr},
    {"Warning", "警告", nullptr},
    {"Prompt", "提示", nullptr},
    {"Wait", "请稍候", nullptr},
    {"Waiting", "等待中", nullptr},
    {"Successful", "成功", nullptr},
    {"Settings", "设置", nullptr},
    {"Me", "我", nullptr},
    {"Password", "密码", nullptr},
    {"Username", "用户名", nullptr},
    {"Search", "搜索", nullptr},
    {"Refresh", "刷新", nullptr},
    {"Home", "主目录", nullptr},
    {"JumpLink", "查看", nullptr},
    {"Minimize", "最小化", nullptr},
    {"Maximize", "最大化", nullptr},
    {"New Connection", "新建连接", nullptr},
    {"Select a peer", "选择设备", nullptr},
    {"Enter your password", "请输入密码", nullptr},
    {"eg: admin", "例如：admin", nullptr},
    {"Logging in...", "正在登录...", nullptr},
    {"Generating ...", "正在生成...", nullptr},
    {"Set Password", "设置密码", nullptr},
    {"Failed to set the password, please try again", "密码设置失败，请重试", nullptr},
    {"digit", "数字", nullptr},
    {"lowercase", "小写字母", nullptr},
    {"length>=8", "长度不少于8位", nullptr},

    // Connecting and the session's message boxes.
    {"Connecting...", "正在连接...", nullptr},
    {"Connection Error", "连接错误", nullptr},
    {"The remote device is offline or cannot be reached", "远程设备不在线或无法连接", nullptr},
    {"Connection reset by peer", "连接被对方重置", nullptr},
    {"Connected, waiting for image...", "已连接，等待画面...", nullptr},
    {"Password Required", "需要密码", nullptr},
    {"Password Error", "密码错误", nullptr},
    {"Wrong Password", "密码错误", nullptr},
    {"Login Error", "登录错误", nullptr},
    {"Wrong OS Account", "操作系统账户错误", nullptr},
    {"Elevation Error", "提权错误", nullptr},
    {"Failed to elevate", "提权失败", nullptr},
    {"Connect via relay", "中继连接", nullptr},
    {"relay_hint_tip", "可能无法直连，可以尝试中继连接。", "It may not be possible to connect directly; you can try to connect via relay."},
    {"login_linux_tip",
     "需要登录远程 Linux 账户才能启用 X 桌面会话。\n"
     "请输入远程电脑上一个账户的用户名和密码，\n"
     "远程桌面将在该账户的会话中打开。",
     "You need to log in to the remote Linux account to start an X desktop session.\n"
     "Enter the user name and password of an account on the remote computer;\n"
     "the remote desktop then opens in that account's session."},
    {"remember_account_tip", "记住此账户", "Remember this account"},

    // The remote window's tab menu and toolbar.
    {"Hide Toolbar", "隐藏工具栏", nullptr},
    {"Show Toolbar", "显示工具栏", nullptr},
    {"Move tab to new window", "将标签页移至新窗口", nullptr},
    {"Restart Remote Device", "重启远程设备", nullptr},
    {"Are you sure you want to restart", "确定要重启", nullptr},
    {"Insert Lock", "锁定远程设备", nullptr},
    {"Insert", "插入", nullptr},
    {"Copy Fingerprint", "复制指纹", nullptr},
    {"Fingerprint", "指纹", nullptr},
    {"Direct and encrypted connection", "加密直连", nullptr},
    {"Relayed and encrypted connection", "加密中继连接", nullptr},
    {"Direct and unencrypted connection", "非加密直连", nullptr},
    {"Relayed and unencrypted connection", "非加密中继连接", nullptr},
    {"no fingerprints", "没有指纹", nullptr},
    {"Select local keyboard type", "请选择本地键盘类型", nullptr},

    // Elevation.
    {"Request Elevation", "请求提权", nullptr},
    {"Empty Username", "用户名不能为空", nullptr},
    {"Empty Password", "密码不能为空", nullptr},
    {"Ask the remote user for authentication", "请求远端用户授权", nullptr},
    {"Choose this if the remote account is administrator", "当远端账户是管理员时，选择此项", nullptr},
    {"Transmit the username and password of administrator", "发送管理员的用户名和密码", nullptr},
    {"request_elevation_tip", "如果对方有人，也可以请求提升权限。", "You can also request elevation if there is someone on the remote side."},
    {"still_click_uac_tip", "仍然需要远程用户在 UAC 窗口点击确认。", "The remote user still needs to click OK in the UAC window."},
    {"wait_accept_uac_tip", "请等待远程用户确认 UAC 对话框。", "Please wait for the remote user to accept the UAC dialog."},

    // Closing windows.
    {"Disconnect all devices?", "是否断开所有设备？", nullptr},
    {"Are you sure to close the connection?", "确定要关闭连接吗？", nullptr},
    {"Confirm before closing multiple tabs", "关闭多个标签页时向您确认", nullptr},

    // File transfer.
    {"Send", "发送", nullptr},
    {"Receive", "接收", nullptr},
    {"This PC", "此电脑", nullptr},
    {"Drives", "驱动器", nullptr},
    {"Parent folder", "上一级", nullptr},
    {"Create Folder", "新建文件夹", nullptr},
    {"Please enter the folder name", "请输入文件夹名称", nullptr},
    {"Failed to create folder", "创建文件夹失败", nullptr},
    {"Name", "名称", nullptr},
    {"Modified", "修改时间", nullptr},
    {"Size", "大小", nullptr},
    {"Total", "总计", nullptr},
    {"Speed", "速度", nullptr},
    {"Paused", "已暂停", nullptr},
    {"Resume", "继续", nullptr},
    {"Cancelled", "已取消", nullptr},
    {"Not copied: 1 link or special file", "未复制：1 个链接或特殊文件", nullptr},
    {"Not copied: %1 links or special files", "未复制：%1 个链接或特殊文件", nullptr},
    {"Overwrite", "覆盖", nullptr},
    {"This file exists, skip or overwrite this file?", "此文件已存在，跳过还是覆盖此文件？", nullptr},
    {"identical_file_tip", "此文件与对方的一致。", "This file is identical with the peer's one."},

    // Port forwarding.
    {"Local Port", "本地端口", nullptr},
    {"Remote Host", "远程主机", nullptr},
    {"Remote Port", "远程端口", nullptr},
    {"New RDP", "新建 RDP", nullptr},
    {"Listening ...", "正在监听...", nullptr},
    {"not_close_tcp_tip", "使用隧道时请不要关闭本窗口", "Don't close this window while you are using the tunnel"},

    // The connection manager.
    {"Disconnected", "已断开", nullptr},
    {"Accept", "接受", nullptr},
    {"Accept and Elevate", "接受并提权", nullptr},
    {"accept_and_elevate_btn_tooltip", "接受连接并提升 UAC 权限。", "Accept the connection and elevate UAC permissions."},
    {"Elevate", "提权", nullptr},
    {"Disconnect", "断开连接", nullptr},
    {"Dismiss", "拒绝", nullptr},
    {"Stop voice call", "结束语音通话", nullptr},
    {"Switch Sides", "反转访问方向", nullptr},

    // The installer.
    {"Installation", "安装", nullptr},
    {"Installation Path", "安装路径", nullptr},
    {"Change Path", "更改路径", nullptr},
    {"Create start menu shortcuts", "创建开始菜单快捷方式", nullptr},
    {"Create desktop icon", "创建桌面图标", nullptr},
    {"End-user license agreement", "用户协议", nullptr},
    {"Accept and Install", "同意并安装", nullptr},
    {"Run without install", "无安装运行", nullptr},
    {"agreement_tip", "开始安装即表示接受许可协议。", "Starting the installation means accepting the license agreement."},
    {"idd_driver_tip", "安装虚拟显示器驱动，以便在没有物理显示器时使用。", "Install the virtual display driver, used when there is no physical display."},
    {"confirm_idd_driver_tip", "安装虚拟显示器驱动的选项已勾选。请注意，测试证书将被安装以信任虚拟显示器驱动。测试证书仅用于信任此驱动。",
     "The option to install the virtual display driver is checked. Note that a test certificate will be installed to trust the driver; it is used only to trust this driver."},

    // The address book.
    {"pull_ab_failed_tip", "地址簿刷新失败", "Failed to refresh the address book"},
    {"push_ab_failed_tip", "地址簿同步到服务器失败", "Failed to send the address book to the server"},
};

// zh has an entry for every row, and en only for rows whose en is set.
struct Tables {
    QHash<QString, QString> zh;
    QHash<QString, QString> en;
};

// Built on the first call only. A function-local static is initialised once even when threads call
// it at the same moment.
const Tables& tables()
{
    // The lambda runs at once so that the finished tables can be const.
    static const Tables t = [] {
        Tables out;
        for (const UiText& row : kUiTexts) {
            // The literals are UTF-8, so fromUtf8 gives the right Chinese characters. Keys are
            // converted too, so lookups with the QString the UI passes hit.
            const QString key = QString::fromUtf8(row.key);
            out.zh.insert(key, QString::fromUtf8(row.zh));
            // A row without en stays out of the English hash, which makes the last lookup in
            // uiText fall back to the key.
            if (row.en)
                out.en.insert(key, QString::fromUtf8(row.en));
        }
        return out;
    }();
    return t;
}

} // namespace

// Chooses the language from the locale, tries the Chinese hash for Chinese, then falls back to the
// English hash with the key itself as the default.
QString uiText(const QString& key, const QString& locale)
{
    // Cuts at the first '-' and then at the first '_', then lowers case. "zh_CN", "zh-Hans",
    // "zh-Hant" and "ZH" all give "zh", "en_US" gives "en", and an empty locale gives "".
    const QString language = locale.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    const Tables& t = tables();
    // Only the bare language "zh" selects Chinese, so every Chinese variant gets the same texts.
    if (language == QLatin1String("zh")) {
        const auto it = t.zh.constFind(key);
        // A key missing from the Chinese hash falls through to English, so in a Chinese locale an
        // unknown key still comes back as sent.
        if (it != t.zh.constEnd())
            return *it;
    }
    // "relay_hint_tip" gives its English sentence. "OK" has no English entry and comes back as
    // "OK", as does any key without a row.
    return t.en.value(key, key);
}
