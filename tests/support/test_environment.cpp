/*
 * Redirects a test process into a temporary folder tree through environment variables and the
 * program folder override, then publishes the live instance through a file-level pointer that
 * current() dereferences.
 */
#include "support/test_environment.h"

#include "base/program_folder.h"

#include <QDir>
#include <QFile>

namespace {
TestEnvironment *current_environment = nullptr;
}

TestEnvironment::TestEnvironment()
{
    if (!root_.isValid())
        qFatal("cannot make a temporary folder");
    QDir().mkpath(home());
    QDir().mkpath(config_home());
    QDir().mkpath(program_dir());
    qputenv("HOME", home().toUtf8());
    qputenv("XDG_CONFIG_HOME", config_home().toUtf8());
    // Qt reads this while QApplication is being constructed, so it has to be set by then; widgets
    // then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    set_program_folder_override(program_dir());

    const QString bin = root_.path() + "/bin";
    QDir().mkpath(bin);
    // In the script, "$*" joins the arguments with the first character of IFS, so an argument
    // containing spaces stays one field in the log.
    QFile fake(bin + "/notify-send");
    fake.open(QIODevice::WriteOnly);
    // One line per call: the arguments separated by a unit separator.
    fake.write("#!/bin/sh\nIFS=$(printf '\\037')\nprintf '%s\\n' \"$*\" >> '" + notify_log().toUtf8() + "'\n");
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    current_environment = this;
}

TestEnvironment::~TestEnvironment()
{
    set_program_folder_override(QString());
    current_environment = nullptr;
}

// Valid only while an instance lives, as the pointer is null before and after.
TestEnvironment &TestEnvironment::current() { return *current_environment; }

QString TestEnvironment::make_folder(const QString &name) const
{
    const QString path = root_.path() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}
