#include "globalhotkey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QX11Info>

// X headers last: they define macros that clash with Qt names.
#include "x11messages.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

struct NativeKey {
    unsigned int code = 0;
    unsigned int modifiers = 0;
    bool operator==(const NativeKey &o) const { return code == o.code && modifiers == o.modifiers; }
};

uint qHash(const NativeKey &key, uint seed = 0) { return ::qHash((key.code << 16) ^ key.modifiers, seed); }

// Lock keys that must not keep a hotkey from firing.
const unsigned int kIgnoredMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
const unsigned int kModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

KeySym keysymOf(Qt::Key key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + KeySym(key - Qt::Key_F1);
    if (key >= Qt::Key_Launch0 && key <= Qt::Key_Launch9)
        return XF86XK_Launch0 + KeySym(key - Qt::Key_Launch0);
    switch (key) {
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_Tab;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_Print: return XK_Print;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_AsciiTilde: return XK_asciitilde;
    case Qt::Key_HomePage: return XF86XK_HomePage;
    case Qt::Key_Search: return XF86XK_Search;
    case Qt::Key_LaunchMail: return XF86XK_Mail;
    case Qt::Key_LaunchMedia: return XF86XK_AudioMedia;
    case Qt::Key_VolumeUp: return XF86XK_AudioRaiseVolume;
    case Qt::Key_VolumeDown: return XF86XK_AudioLowerVolume;
    case Qt::Key_VolumeMute: return XF86XK_AudioMute;
    case Qt::Key_MediaPlay: return XF86XK_AudioPlay;
    case Qt::Key_MediaStop: return XF86XK_AudioStop;
    case Qt::Key_MediaNext: return XF86XK_AudioNext;
    case Qt::Key_MediaPrevious: return XF86XK_AudioPrev;
    default: break;
    }
    // Latin-1 keys: Qt uses the upper-case character, X the lower-case keysym.
    if (key >= 0x20 && key <= 0xff)
        return KeySym(QChar(int(key)).toLower().unicode());
    return NoSymbol;
}

unsigned int nativeModifiers(Qt::KeyboardModifiers modifiers)
{
    unsigned int native = 0;
    if (modifiers & Qt::ShiftModifier)
        native |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        native |= ControlMask;
    if (modifiers & Qt::AltModifier)
        native |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        native |= Mod4Mask;
    return native;
}

} // namespace

// Owns the grabs: one per native key however many hotkeys hold it.
class HotkeyRegistry : public QAbstractNativeEventFilter {
public:
    static HotkeyRegistry &instance()
    {
        static HotkeyRegistry registry;
        return registry;
    }

    bool add(QHotkey *hotkey)
    {
        Display *display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
        const KeySym sym = keysymOf(hotkey->m_key);
        if (!display || sym == NoSymbol)
            return false;
        const NativeKey key{XKeysymToKeycode(display, sym), nativeModifiers(hotkey->m_modifiers)};
        if (key.code == 0)
            return false; // this keyboard has no such key
        QList<QHotkey *> &holders = m_holders[key];
        if (holders.isEmpty() && !grab(display, key)) {
            m_holders.remove(key);
            return false;
        }
        holders.append(hotkey);
        m_keys.insert(hotkey, key);
        if (!m_filterInstalled && QCoreApplication::instance()) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            m_filterInstalled = true;
        }
        return true;
    }

    void remove(QHotkey *hotkey)
    {
        const auto it = m_keys.find(hotkey);
        if (it == m_keys.end())
            return;
        const NativeKey key = it.value();
        m_keys.erase(it);
        QList<QHotkey *> &holders = m_holders[key];
        holders.removeAll(hotkey);
        if (holders.isEmpty()) {
            m_holders.remove(key);
            if (Display *display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr) {
                platform::x11msg::ErrorTrap trap(display);
                for (unsigned int mask : kIgnoredMasks)
                    XUngrabKey(display, int(key.code), key.modifiers | mask, DefaultRootWindow(display));
            }
        }
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        const auto *keyEvent = reinterpret_cast<const xcb_key_press_event_t *>(event);
        const NativeKey key{keyEvent->detail, keyEvent->state & kModifierMask};
        const auto it = m_holders.constFind(key);
        if (it == m_holders.constEnd())
            return false;
        // A slot may delete hotkeys, this one included.
        QList<QPointer<QHotkey>> receivers;
        for (QHotkey *h : it.value())
            receivers.append(h);
        for (const QPointer<QHotkey> &h : receivers) {
            if (!h)
                continue;
            if (type == XCB_KEY_PRESS)
                emit h->activated();
            else
                emit h->released();
        }
        return true;
    }

private:
    static bool grab(Display *display, const NativeKey &key)
    {
        platform::x11msg::ErrorTrap trap(display);
        const Window root = DefaultRootWindow(display);
        for (unsigned int mask : kIgnoredMasks)
            XGrabKey(display, int(key.code), key.modifiers | mask, root, True, GrabModeAsync, GrabModeAsync);
        if (!trap.failed())
            return true;
        // Another program holds it: give back what we got.
        for (unsigned int mask : kIgnoredMasks)
            XUngrabKey(display, int(key.code), key.modifiers | mask, root);
        return false;
    }

    QHash<NativeKey, QList<QHotkey *>> m_holders;
    QHash<QHotkey *, NativeKey> m_keys;
    bool m_filterInstalled = false;
};

QHotkey::QHotkey(QObject *parent) : QObject(parent) {}

QHotkey::QHotkey(const QKeySequence &shortcut, bool autoRegister, QObject *parent) : QObject(parent)
{
    setShortcut(shortcut, autoRegister);
}

QHotkey::QHotkey(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRegister, QObject *parent)
    : QObject(parent)
{
    setShortcut(key, modifiers, autoRegister);
}

QHotkey::~QHotkey()
{
    if (m_registered)
        HotkeyRegistry::instance().remove(this);
}

QKeySequence QHotkey::shortcut() const
{
    if (m_key == Qt::Key_unknown)
        return {};
    return QKeySequence(int(m_key) | int(m_modifiers));
}

bool QHotkey::setShortcut(const QKeySequence &shortcut, bool autoRegister)
{
    if (shortcut.isEmpty())
        return resetShortcut();
    const int combined = shortcut[0];
    return setShortcut(Qt::Key(combined & ~int(Qt::KeyboardModifierMask)),
                       Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask)), autoRegister);
}

bool QHotkey::setShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRegister)
{
    const bool wasRegistered = m_registered;
    if (m_registered)
        setRegistered(false);
    m_key = key;
    m_modifiers = modifiers;
    if (m_key == Qt::Key_unknown)
        return true;
    return (autoRegister || wasRegistered) ? setRegistered(true) : true;
}

bool QHotkey::resetShortcut()
{
    if (m_registered)
        setRegistered(false);
    m_key = Qt::Key_unknown;
    m_modifiers = Qt::NoModifier;
    return true;
}

bool QHotkey::setRegistered(bool registered)
{
    if (registered == m_registered)
        return true;
    if (registered) {
        if (m_key == Qt::Key_unknown || !HotkeyRegistry::instance().add(this))
            return false;
    } else {
        HotkeyRegistry::instance().remove(this);
    }
    m_registered = registered;
    emit registeredChanged(m_registered);
    return true;
}
