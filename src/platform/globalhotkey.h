#pragma once

#include <QKeySequence>
#include <QObject>

// A system-wide hotkey: one key with modifiers, grabbed from the window system while
// registered, whatever window has the focus. Several holders of one key all receive it.
// A key the keyboard cannot produce, or one another program holds, stays unregistered.
class QHotkey : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool registered READ isRegistered WRITE setRegistered NOTIFY registeredChanged)
    Q_PROPERTY(QKeySequence shortcut READ shortcut WRITE setShortcut RESET resetShortcut)

public:
    explicit QHotkey(QObject *parent = nullptr);
    explicit QHotkey(const QKeySequence &shortcut, bool autoRegister = false, QObject *parent = nullptr);
    QHotkey(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRegister = false, QObject *parent = nullptr);
    ~QHotkey() override;

    bool isRegistered() const { return m_registered; }
    QKeySequence shortcut() const;
    Qt::Key currentKey() const { return m_key; }
    Qt::KeyboardModifiers currentModifiers() const { return m_modifiers; }

    // Only the first key of a sequence counts. Changing the key of a registered hotkey
    // registers the new one; autoRegister registers it in any case.
    bool setShortcut(const QKeySequence &shortcut, bool autoRegister = false);
    bool setShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRegister = false);
    bool resetShortcut();
    // True when the hotkey is in the wanted state afterwards.
    bool setRegistered(bool registered);

signals:
    void activated();
    void released();
    void registeredChanged(bool registered);

private:
    friend class HotkeyRegistry;
    Qt::Key m_key = Qt::Key_unknown;
    Qt::KeyboardModifiers m_modifiers;
    bool m_registered = false;
};
