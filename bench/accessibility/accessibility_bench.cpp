// The folder of small pictures that the accessibility benchmark fills (run.sh beside it):
//   accessibility_bench --make FOLDER [COUNT]   makes COUNT (default 5,000) small JPEGs
// Small pictures keep the decodes cheap, so that what the sheet does per thumbnail, where
// accessibility costs, weighs the most.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

int make(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString file =
            folder + QStringLiteral("/small%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (QFileInfo::exists(file))
            continue;
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 7 % 360, 160, 200));
        QPainter p(&img);
        p.setBrush(QColor::fromHsv(i * 13 % 360, 220, 120));
        p.drawEllipse(20 + i % 60, 10 + i % 40, 70, 60);
        p.end();
        if (!img.save(file, "jpeg", 90))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--make"))
        return make(args.at(2), args.size() >= 4 ? args.at(3).toInt() : 5000);
    std::fprintf(stderr, "usage: accessibility_bench --make FOLDER [COUNT]\n");
    return 2;
}
