// Cost of one Command1_Click on the real main window (offscreen platform):
// reading the two fields, the exact calculation, and the three rewrites in
// currency format, with the change rules running on every write.
#include "form1.h"
#include "recording_services.h"
#include "settings_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Times the click alone: both fields are set again before the clock starts, because each click
// rewrites fields in currency format and the next run would otherwise read that text back. The
// median keeps a few slow runs from moving the figure. The number of runs must be at least 1,
// since the result is read from the sorted list without an empty check.
double medianMicroseconds(velkor::Form1 &window, const char *amount, const char *rate, int runs)
{
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        window.Text1->setText(QString::fromUtf8(amount));
        window.Text2->setText(QString::fromUtf8(rate));
        const auto start = std::chrono::steady_clock::now();
        window.Command1_Click();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before the QApplication is constructed, which is when Qt chooses its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the store and the window so that it is destroyed after them, taking the
    // settings file with it.
    QTemporaryDir dir;
    velkor::test::RecordingServices services;
    velkor::SettingsStore store(dir.filePath(QStringLiteral("Velkor.conf")));
    velkor::Form1 window(services, store);
    window.show();

    const int runs = 2000;
    std::printf("Command1_Click, median of %d runs (locale %s):\n", runs,
                qPrintable(QLocale().name()));
    std::printf("  995 at 3 tenths:                       %8.1f us\n",
                medianMicroseconds(window, "995", "3", runs));
    std::printf("  formatted amount read back (￥995):     %8.1f us\n",
                medianMicroseconds(window, "￥995", "3", runs));
    // Fifteen digits on each side of the point is exactly the limit computeDiscount accepts.
    std::printf("  15+15-digit amount at 2.5 tenths:      %8.1f us\n",
                medianMicroseconds(window, "123456789012345.123456789012345", "2.5", runs));
    std::printf("beeps: %d (expected 0)\n", services.beeps);
    return 0;
}
