#pragma once
// Where the floating snack bar stands: it never covers an item marked
// `SnackBar.keepClear` (a page's bottom buttons, an open sheet), rising above it instead.
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace korvane::frame {

// The distance from the host's bottom edge to the bar's: `margin`, or higher, just
// clear of each keep-clear rectangle (host coordinates) the bar would meet there,
// until it meets none. The bar's top never rises above `margin` from the host's top.
qreal snackBottomOffset(const QSizeF& host, qreal barX, qreal barWidth, qreal barHeight,
                        const QList<QRectF>& keepClear, qreal margin);

class SnackBarAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool keepClear READ keepClear WRITE setKeepClear NOTIFY keepClearChanged)
public:
    explicit SnackBarAttached(QObject* parent);
    ~SnackBarAttached() override;
    bool keepClear() const { return keepClear_; }
    void setKeepClear(bool on);

    // The shown items of `window`'s scene marked to be kept clear.
    static QList<QQuickItem*> keptClearIn(const QObject* window);

signals:
    void keepClearChanged();

private:
    bool keepClear_ = false;
};

// `SnackBar.keepClear: true` marks an item; the snack bar host makes one to place its bar.
class SnackBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(korvane::frame::SnackBarAttached)
public:
    using QObject::QObject;
    static SnackBarAttached* qmlAttachedProperties(QObject* object) { return new SnackBarAttached(object); }

    // snackBottomOffset for a bar in `host` (x in host coordinates) over the marked items.
    Q_INVOKABLE qreal bottomOffset(QQuickItem* host, qreal barX, qreal barWidth, qreal barHeight, qreal margin) const;
};

}  // namespace korvane::frame
