// One copy of a program guarded by SingleApplication, for the two-process tests.
//
//   velarix-singleinstance-helper KEY
//
// Prints "second" and exits 0 when another copy with KEY runs; otherwise prints "first",
// then "instanceStarted" for each show request. Commands on stdin, one a line:
//   throw          throw a std::exception from an event handler
//   throw-other    throw something that is not a std::exception
//   throw-nested   throw from inside a nested event loop
//   quit           end normally
// End of input ends it too. A message box is printed as "box: TITLE|TEXT" (line breaks as
// "\n") and closed.

#include "app/singleapplication.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void runCommand(const QByteArray &command)
{
    if (command == "throw")
        throw std::runtime_error("磁盘已满 disk full");
    if (command == "throw-other")
        throw 42;
    if (command == "throw-nested") {
        QTimer::singleShot(0, [] { throw std::logic_error("nested"); });
        QEventLoop loop;
        loop.exec();
        say(QStringLiteral("nested loop returned"));
    }
    if (command == "quit")
        QCoreApplication::quit();
}
} // namespace

int main(int argc, char **argv)
{
    const QString key = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    SingleApplication app(argc, argv, key);
    if (app.isRunning()) {
        say(QStringLiteral("second"));
        return 0;
    }
    QObject::connect(&app, &SingleApplication::instanceStarted, [] { say(QStringLiteral("instanceStarted")); });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            runCommand(command);
        }
    });

    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            say(QStringLiteral("box: %1|%2").arg(box->windowTitle(), box->text().replace('\n', QStringLiteral("\\n"))));
            box->accept();
        }
    });
    boxWatch.start(20);

    say(QStringLiteral("first"));
    return app.execGuarded();
}
