#pragma once
// A member's photo from a local file, cut to a circle. Loads off the UI thread so
// long member lists scroll without decoding on it.
#include <QtQml/qqmlregistration.h>
#include <QFutureWatcher>
#include <QImage>
#include <QQuickPaintedItem>

namespace korvane::frame {

// The picture at `path` scaled to cover a `side` x `side` square (centre crop) and
// cut to a circle on a transparent ground; a null image when the file is missing or
// is not a picture.
QImage loadRoundPhoto(const QString& path, int side);

class RoundPhoto : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
public:
    explicit RoundPhoto(QQuickItem* parent = nullptr);
    ~RoundPhoto() override;

    QString path() const { return path_; }
    void setPath(const QString& path);
    bool ready() const { return !image_.isNull(); }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void pathChanged();
    void readyChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void reload();

    QString path_;
    int side_ = 0;
    QImage image_;
    QFutureWatcher<QImage>* loading_ = nullptr;
};

}  // namespace korvane::frame
