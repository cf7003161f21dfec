// The yardstick for the client's start-up: a bare Qt Widgets program drawing a comparable login
// card (a gradient window, a card with a label, two line edits and a button). It quits right after
// its first frame, as the client does with --exit-after-first-frame (at once, without tearing
// down: the measure is the time to the frame).
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

namespace {

class GradientWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0xE8, 0xF5, 0xF0));
        g.setColorAt(1, QColor(0xC9, 0xE4, 0xF2));
        p.fillRect(rect(), g);
        if (!m_quitting) {
            m_quitting = true;
            QTimer::singleShot(0, qApp, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
    }

private:
    bool m_quitting = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    GradientWindow window;
    window.resize(1280, 800);
    auto *outer = new QVBoxLayout(&window);
    auto *card = new QFrame;
    card->setFixedWidth(420);
    card->setFrameShape(QFrame::StyledPanel);
    card->setAutoFillBackground(true);
    auto *form = new QVBoxLayout(card);
    form->addWidget(new QLabel(QStringLiteral("Inicia sesión")));
    auto *user = new QLineEdit;
    user->setPlaceholderText(QStringLiteral("Usuario"));
    auto *password = new QLineEdit;
    password->setPlaceholderText(QStringLiteral("Contraseña"));
    password->setEchoMode(QLineEdit::Password);
    form->addWidget(user);
    form->addWidget(password);
    form->addWidget(new QPushButton(QStringLiteral("Ingresar")));
    outer->addWidget(card, 0, Qt::AlignCenter);
    window.show();
    return QApplication::exec();
}
