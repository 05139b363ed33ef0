// The driver's windows in a graphical application (offscreen): the choice of
// the template's source, the fingerprint image, and reading a template
// through them from the terminal's module.

#include "TF_Unifinger_SelectSource.h"
#include "TFingerImageForm.h"
#include "TarnikTerminalType.h"
#include "TarnikTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// Acts on the next modal window of type W once it is shown.
template <class W>
void whenShown(std::function<void(W *)> act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *window = qobject_cast<W *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
        }
    });
    timer->start(5);
}

FingerImageRecord threeByTwo()
{
    FingerImageRecord record;
    record.bytes = QByteArray(28, '\0');
    record.bytes[0] = 3;
    record.bytes[4] = 2;
    record.bytes.append(char(0b110101)); // bits 1, 0, 1, 0, 1, 1
    return record;
}

TEST(TarnikWindows, TemplateSourceChoice)
{
    TF_Unifinger_SelectSource window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zdroj načtení šablony"));
    EXPECT_TRUE(window.RB_CurrentFinger->isChecked());
    EXPECT_FALSE(window.E_TemplateNumber->isEnabled());
    EXPECT_EQ(window.acceptChoice(), QString());
    EXPECT_EQ(window.templateNumber(), 0);

    window.RC_ExistingTemplate->click();
    EXPECT_TRUE(window.E_TemplateNumber->isEnabled());
    EXPECT_TRUE(window.L_TemplateNumber->isEnabled());
    window.E_TemplateNumber->setText(QStringLiteral("x"));
    EXPECT_EQ(window.acceptChoice(),
              QStringLiteral("Chybně zadáno číslo šablony!\r'x' není platné celé číslo"));
    window.E_TemplateNumber->setText(QStringLiteral("7"));
    EXPECT_EQ(window.acceptChoice(), QString());
    EXPECT_EQ(window.templateNumber(), 7);
    window.RB_CurrentFinger->click();
    EXPECT_FALSE(window.E_TemplateNumber->isEnabled());
}

TEST(TarnikWindows, FingerprintImage)
{
    const QImage image = fingerImage(threeByTwo());
    ASSERT_EQ(image.size(), QSize(3, 2));
    QList<QPoint> black;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            if (image.pixelColor(x, y) == Qt::black)
                black << QPoint(x, y);
    EXPECT_EQ(black, QList<QPoint>({QPoint(1, 0), QPoint(0, 1)}));

    TFingerImageForm form(nullptr, 80, threeByTwo());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Otisk"));
    EXPECT_EQ(form.L_QualityValue->text(), QStringLiteral("80 %"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.Image->pixmap().isNull());
}

std::unique_ptr<SimTerminalObject> moduleTerminal(const QString &params)
{
    auto object = terminalOnLine(QStringLiteral("TR500F"), QStringLiteral("02.10"), params);
    object->api->beginCommunication(16, {});
    return object;
}

TEST(TarnikWindows, ReadingATemplateThroughTheWindows)
{
    auto object = moduleTerminal(QStringLiteral("Address=1"));
    const QByteArray stored(384, '\x77');
    object->wire.line.changeModule(1, [&](SimFingerModule &m) { m.templates << qMakePair(7u, stored); });
    std::uint8_t buffer[384] = {};
    std::int32_t size = -1;

    // Storno in the source window: nothing read, the size untouched.
    whenShown<TF_Unifinger_SelectSource>([](TF_Unifinger_SelectSource *w) { w->Button2->click(); });
    object->api->readCurrentTemplate(buffer, &size);
    EXPECT_EQ(size, -1);

    // A stored template by its number; the converter connection is renewed first.
    const int connects = object->wire.connects;
    whenShown<TF_Unifinger_SelectSource>([](TF_Unifinger_SelectSource *w) {
        w->RC_ExistingTemplate->click();
        w->E_TemplateNumber->setText(QStringLiteral("7"));
        w->B_OK->click();
    });
    object->api->readCurrentTemplate(buffer, &size);
    EXPECT_EQ(size, 384);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), 384), stored);
    EXPECT_EQ(object->wire.connects, connects + 1);

    // A finger scanned now, its image shown and dropped with Storno.
    auto imaging = moduleTerminal(QStringLiteral("Address=1\rShow finger print image=ano"));
    QByteArray image = threeByTwo().bytes;
    imaging->wire.line.changeModule(1, [&](SimFingerModule &m) { m.image = image; });
    whenShown<TF_Unifinger_SelectSource>([](TF_Unifinger_SelectSource *w) {
        w->B_OK->click();
        whenShown<TFingerImageForm>([](TFingerImageForm *f) { f->BitBtn2->click(); });
    });
    size = -1;
    imaging->api->readCurrentTemplate(buffer, &size);
    EXPECT_EQ(size, 0);
}

} // namespace
