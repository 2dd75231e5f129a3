/*
 * Decodes a picture on the thread pool, crops it to a circle in an offscreen image, and paints
 * that image in the item. Path and size changes both lead to reload, which drops the running
 * load's watcher and starts another; the finished handler stores the result on the item's own
 * thread and asks for a repaint. A null image_ means nothing is ready and nothing is drawn.
 */
#include "app/frame/views/round_photo.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace korvane::frame {

QImage loadRoundPhoto(const QString& path, int side)
{
    if (path.isEmpty() || side <= 0) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // For side 100, a 4000 x 3000 file is decoded at 133 x 100; a file whose size can't be told
    // beforehand is decoded whole.
    if (full.isValid() && !full.isEmpty()) {
        // Decode no larger than needed: cover the square, keep the aspect.
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    }
    const QImage picture = reader.read();
    if (picture.isNull()) return {};

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(circle);
    const QSize cover = picture.size().scaled(side, side, Qt::KeepAspectRatioByExpanding);
    // The overhang is split between both edges: 133 x 100 into side 100 starts at x = -16.
    const QRect target((side - cover.width()) / 2, (side - cover.height()) / 2, cover.width(), cover.height());
    p.drawImage(target, picture);
    p.end();
    return out;
}

RoundPhoto::RoundPhoto(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// A load still running finishes on the pool; its watcher goes with this item.
RoundPhoto::~RoundPhoto() = default;

void RoundPhoto::setPath(const QString& path)
{
    if (path_ == path) return;
    path_ = path;
    emit pathChanged();
    // Another member's photo never shows while this one loads.
    if (!image_.isNull()) {
        image_ = {};
        emit readyChanged();
        update();
    }
    reload();
}

void RoundPhoto::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Device pixels, rounded up: a 45 x 60 item at ratio 1.5 gives 67.5, so 68.
    const int side = int(std::ceil(std::min(newGeometry.width(), newGeometry.height()) * dpr));
    if (side != side_) {
        side_ = side;
        reload();
    }
}

void RoundPhoto::reload()
{
    if (loading_) {
        // The pool job is not stopped; only its result is cut off from this item.
        loading_->disconnect(this);
        loading_->deleteLater();
        loading_ = nullptr;
    }
    const bool wasReady = ready();
    if (path_.isEmpty() || side_ <= 0) {
        image_ = {};
        if (wasReady) emit readyChanged();
        update();
        return;
    }
    loading_ = new QFutureWatcher<QImage>(this);
    auto* watcher = loading_;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (watcher != loading_) return;  // a newer path or size took over
        const bool before = ready();
        image_ = watcher->result();
        loading_ = nullptr;
        watcher->deleteLater();
        if (before != ready()) emit readyChanged();
        update();
    });
    // Copies, because the job runs on another thread and may outlive the item.
    const QString path = path_;
    const int side = side_;
    // Set after connect, so that finished can't be missed.
    watcher->setFuture(QtConcurrent::run([path, side] { return loadRoundPhoto(path, side); }));
}

void RoundPhoto::paint(QPainter* painter)
{
    if (image_.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), image_);
}

}  // namespace korvane::frame
