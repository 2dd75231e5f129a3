#pragma once
// A bottom sheet whose height follows a drag: a share of the screen height between a
// smallest and a largest value; a drag below the smallest closes the sheet.
#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace korvane::membersviews {

class SheetDrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal initial READ initial WRITE setInitial NOTIFY changed)
    Q_PROPERTY(qreal minimum READ minimum WRITE setMinimum NOTIFY changed)
    Q_PROPERTY(qreal maximum READ maximum WRITE setMaximum NOTIFY changed)
    // The sheet's height as a share of the screen height.
    Q_PROPERTY(qreal fraction READ fraction NOTIFY changed)
public:
    explicit SheetDrag(QObject* parent = nullptr) : QObject(parent) {}

    qreal initial() const { return initial_; }
    void setInitial(qreal v);
    qreal minimum() const { return minimum_; }
    void setMinimum(qreal v);
    qreal maximum() const { return maximum_; }
    void setMaximum(qreal v);
    qreal fraction() const { return fraction_; }

    // The sheet opens: back to the initial height.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void begin();
    // `dy`: how far the pointer has moved down since begin(), in pixels (up is negative).
    Q_INVOKABLE void moveTo(qreal dy, qreal screenHeight);
    // The drag ends; true when it went below the smallest height (the sheet closes).
    Q_INVOKABLE bool end();

signals:
    void changed();

private:
    void setFraction(qreal v);
    qreal initial_ = 0.6, minimum_ = 0.25, maximum_ = 1.0;
    qreal fraction_ = 0.6;
    qreal start_ = 0.6;
    bool dragging_ = false, belowMinimum_ = false;
};

}  // namespace korvane::membersviews
