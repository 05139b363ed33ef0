// The report designer on a real X server (Xvfb, xcb platform): objects
// of a band report are moved with the mouse and the keyboard as a user does
// it, through the X server; the window is captured to
// $KVORIX_SCREENSHOT_DIR/kvorix-designer.png, when set, to be looked at.
#include "KeptPicture.h"
#include "ReportsTestSupport.h"
#include "TColumnarDefinition.h"
#include "TReportDesignerForm.h"
#include "TTab_FastReport_Generator.h"
#include "X11Keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "DesignerItems.h"

namespace {

// Runs the event loop for 150 ms, so that input sent through the X server and the repaints it
// causes are handled before the next step. It only lets time pass and checks nothing; where a
// result is expected, the test waits for it with waitFor.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns as soon as nothing is pending; the short sleep keeps the loop from
        // spinning.
        QThread::msleep(5);
    }
}

std::unique_ptr<TBandReport> bandReport()
{
    auto d = TGConfigurationContainer::Create();
    d->setIsUnSortedContainer(true);
    d->currentSetString(QStringLiteral("ReportTitle"), QStringLiteral("Docházka podle středisek"), true);
    d->currentSetInteger(QStringLiteral("WherePageNumbering"), 6, true);
    d->currentSetBoolean(QStringLiteral("RecordIndexes"), true, true);
    const struct { const char *name; int width; bool sum; } columns[] = {
        {"Prijmeni", 150, false}, {"Jmeno", 110, false}, {"Datum", 90, false}, {"Hodiny", 70, true}};
    // Each column gets a child container named after its field. Stredisko has no such item: it is
    // only among the fields and is passed to the layout by name.
    for (const auto &c : columns) {
        TGConfigurationContainer *item = d->setContext(QString::fromLatin1(c.name), true);
        item->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
        item->currentSetInteger(QStringLiteral("ColumnWidth"), c.width, true);
        item->currentSetBooleanDefault(QStringLiteral("ColumnSum"), c.sum, false);
    }
    const std::vector<TColumnarField> fields{{"Stredisko", "Středisko", "", "", TFieldType::String},
                                             {"Prijmeni", "Příjmení", "", "", TFieldType::String},
                                             {"Jmeno", "Jméno", "", "", TFieldType::String},
                                             {"Datum", "Datum", "dd.mm.yyyy", "", TFieldType::Date},
                                             {"Hodiny", "Hodiny", "0.0", "", TFieldType::Float}};
    auto report = TColumnarReportLayout(*d, QStringLiteral("Docházka"), fields, QStringLiteral("Stredisko"), false, 0)
                      .build();
    report->scriptText = QStringLiteral("begin\n  Memo1.Text := _('Docházka podle středisek');\nend.");
    report->setVariable(QStringLiteral(" APP General"), QString());
    report->setVariable(QStringLiteral("S_UserName"), QStringLiteral("'NOVAK'"));
    return report;
}

// Screen position of a point given in the object's own coordinates: item to scene, scene to
// viewport, viewport to screen. The answer holds for the view's present zoom, scroll and window
// position, so ask for it just before the mouse is moved. An unknown name gives a null point,
// which the caller must check.
QPoint globalOf(TReportDesignerForm &form, const QString &objectName, const QPointF &inside)
{
    auto *view = form.findChild<QGraphicsView *>(QStringLiteral("PageView"));
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *o = dynamic_cast<TDesignerObjectItem *>(item))
            if (o->object()->name == objectName)
                return view->viewport()->mapToGlobal(view->mapFromScene(o->mapToScene(inside)));
    return {};
}

TEST(DesignerOnX, MovesAndSizesObjectsWithTheMouseAndTheKeys)
{
    TReportDesignerForm form(bandReport());
    form.setDataSets({{QStringLiteral("MainDataSet"),
                       {QStringLiteral("Stredisko"), QStringLiteral("Prijmeni"), QStringLiteral("Jmeno"),
                        QStringLiteral("Datum"), QStringLiteral("Hodiny")}}});
    form.resize(1260, 960);
    form.move(0, 0);
    form.show();
    // Until the window is exposed it may not be on the screen, and neither keys nor mapped
    // positions could be relied on.
    ASSERT_TRUE(waitFor([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }));
    form.activateWindow();
    settle();

    // Keys: arrows move the selected object, Shift and an arrow size it.
    const TReportBand *dataBand = form.report().findBand(QStringLiteral("MasterDataBand"));
    ASSERT_TRUE(dataBand && dataBand->objects.size() > 3);
    const QString first = dataBand->objects[1]->name, second = dataBand->objects[2]->name;
    ASSERT_TRUE(form.select(first));
    const TReportObject &cell = *form.report().findObject(first);
    // Copied by value, because `cell` refers into the report that the keys are about to change.
    const double left = cell.left, top = cell.top, width = cell.width;
    auto *view = form.findChild<QGraphicsView *>(QStringLiteral("PageView"));
    // xdotool sends the keys to the focused window, and Qt passes them on to the widget with the
    // focus, so the page view must hold it.
    view->setFocus();
    settle();
    // One unit per press: two to the right and one down give left + 2 and top + 1.
    runXdotool({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Down")});
    ASSERT_TRUE(waitFor([&] {
        const TReportObject *o = form.report().findObject(first);
        return o && o->left == left + 2 && o->top == top + 1;
    })) << "arrows did not move the object";
    runXdotool({QStringLiteral("key"), QStringLiteral("shift+Right")});
    ASSERT_TRUE(waitFor([&] { return form.report().findObject(first)->width == width + 1; }));

    // The mouse: pressed inside the object and dragged 40 pixels to the right.
    const QPoint from = globalOf(form, second, QPointF(10, 5));
    ASSERT_FALSE(from.isNull());
    const double before = form.report().findObject(second)->left;
    // The button is pressed wherever the pointer stands, so the pointer has to arrive before
    // mousedown.
    runXdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    settle();
    runXdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    // Each position is counted from the fixed starting point: 10, 20, 30, 40, so the whole drag is
    // 40 pixels, not their sum. Settling after each step lets the view see separate moves, as Qt
    // may merge those that arrive together.
    for (int dx = 10; dx <= 40; dx += 10) {
        runXdotool({QStringLiteral("mousemove"), QString::number(from.x() + dx), QString::number(from.y())});
        settle();
    }
    runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] {
        const TReportObject *o = form.report().findObject(second);
        // The drag is in screen pixels, `left` in report units: m11 is the horizontal scale of the
        // view, so at a scale of 1.25 the 40 pixels are 32 units. The tolerance of one unit takes
        // up rounding to whole pixels.
        return o && std::abs(o->left - (before + 40 / view->transform().m11())) <= 1;
    })) << "the drag did not move the object";

    // Undo takes the last change back; a field dropped on a band becomes a text.
    ASSERT_TRUE(form.canUndo());
    // A single Ctrl+Z has to bring back the position before the press, so the four moves must
    // count as one change.
    runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    ASSERT_TRUE(waitFor([&] { return std::abs(form.report().findObject(second)->left - before) < 0.5; }));
    const TReportBand *data = form.report().findBand(QStringLiteral("MasterDataBand"));
    // Called directly, not through the X server; the point is the band's origin plus 560 across
    // and 2 down.
    TReportObject *dropped = form.dropText(form.bandOrigin(data->name) + QPointF(560, 2),
                                           TReportDesignerForm::fieldText(QStringLiteral("MainDataSet"),
                                                                          QStringLiteral("Stredisko")));
    ASSERT_TRUE(dropped);
    settle();

    // Takes the picture from the screen, so the dropped text must have been painted by now, hence
    // the settling before.
    const QPixmap shot = form.screen()->grabWindow(form.winId());
    keepPicture(shot.toImage(), QStringLiteral("kvorix-designer.png"));
    // The window was asked to be 1260 wide; a failed grab gives an empty picture of width 0.
    EXPECT_GT(shot.width(), 1000);
}

} // namespace
