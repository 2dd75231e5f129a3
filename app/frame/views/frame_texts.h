#pragma once
// The frame's texts that shared QML components show, in the theme's language, so a
// component's default label is the same text the C++ screens use.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;

namespace korvane::frame {

class FrameTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString back READ back NOTIFY changed)
    Q_PROPERTY(QString close READ close NOTIFY changed)
    Q_PROPERTY(QString showPassword READ showPassword NOTIFY changed)
    Q_PROPERTY(QString hidePassword READ hidePassword NOTIFY changed)
    Q_PROPERTY(QString signOut READ signOut NOTIFY changed)
public:
    static FrameTexts* instance();
    static FrameTexts* create(QQmlEngine*, QJSEngine*);

    QString back() const;
    QString close() const;
    QString showPassword() const;
    QString hidePassword() const;
    QString signOut() const;

Q_SIGNALS:
    void changed();

private:
    FrameTexts();
};

}  // namespace korvane::frame
