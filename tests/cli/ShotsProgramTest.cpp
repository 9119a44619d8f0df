// ktr3300-shots, which makes the manual's pictures: it must bring up the
// real window offscreen, open a cell's pop-up and write a PNG of the size
// asked for.
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

TEST(ShotsProgram, WritesTheWindowWithAnOpenListAsPng) {
    EnsureQtApp();
    TempDir dir;
    const std::string out = dir.File("bank.png");
    QProcess shots;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    shots.setProcessEnvironment(env);
    shots.start(QString(KTR3300_BIN_DIR) + "/ktr3300-shots",
                {"--file", QString::fromStdString(BuiltDataPath("KTR3300_Lmr128.dat")), "--size", "640x480",
                 "--node", "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 16,0,0", "--select", "CT_Mch.CL_Mch_CH_Atr[0]",
                 "--enter", "-o", QString::fromStdString(out)});
    ASSERT_TRUE(shots.waitForFinished(60000)) << "ktr3300-shots did not end";
    ASSERT_EQ(shots.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(shots.exitCode(), 0) << shots.readAllStandardError().toStdString();

    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(out), "PNG"));
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 480);
    // A drawn window, not a blank area: menus, tree, grid and list bring
    // many colours (antialiased text alone gives dozens).
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 16);
}
