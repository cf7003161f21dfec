#pragma once

#include <QCoroTask>
#include <QPixmap>
#include <QWidget>

// The login's logo. Its size comes from the image's header; the pixels are decoded on a pool
// thread once it is first painted at a size, at that size: the layouts the screen passes through
// while it starts decode nothing, and the first frame does not wait for the decode.
class LoginLogo : public QWidget {
    Q_OBJECT
public:
    explicit LoginLogo(QWidget *parent = nullptr);

    // The image (a PNG) and the width it is laid out at; the height keeps the image's proportions.
    // A width of 0 hides it in the layout.
    void setLogo(const QString &path, int width);
    // What was painted last: null before the first paint or when the image cannot be read.
    QPixmap pixmap() const { return m_pixmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> decode(int pixels, qreal dpr);

    QString m_path;
    QSize m_source;
    QPixmap m_pixmap;
    int m_wanted = 0; // device pixels wide of the last decode asked for
};
