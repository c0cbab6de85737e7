#pragma once

#include <QProcess>
#include <QString>

// An attribute set on a file or folder with chattr ('i' immutable, 'a' append-only) for as long
// as the object lives: nobody, root included, may then replace or remove it. The attribute goes
// again at the end, also when the test fails, so that the temporary folder can be removed.
class TFileAttribute {
public:
    TFileAttribute(const QString& path, char attribute) : FPath(path), FAttribute(attribute) {
        FFailure = Chattr('+');
    }
    ~TFileAttribute() { Clear(); }
    TFileAttribute(const TFileAttribute&) = delete;
    TFileAttribute& operator=(const TFileAttribute&) = delete;

    // Why the attribute could not be set (not root, a file system without attributes, no
    // chattr); empty once it is set.
    const QString& Failure() const { return FFailure; }
    // Takes the attribute off; true once it is off.
    bool Clear() {
        if (IsSet())
            FCleared = Chattr('-').isEmpty();
        return !IsSet();
    }

private:
    bool IsSet() const { return FFailure.isEmpty() && !FCleared; }
    QString Chattr(char sign) const {
        QProcess chattr;
        chattr.start("chattr", {QString(sign) + FAttribute, FPath});
        if (!chattr.waitForFinished(10000))
            return "chattr: " + chattr.errorString();
        if (chattr.exitStatus() != QProcess::NormalExit || chattr.exitCode() != 0)
            return QString::fromLocal8Bit(chattr.readAllStandardError()).trimmed();
        return {};
    }

    const QString FPath;
    const char FAttribute;
    QString FFailure;
    bool FCleared = false;
};
