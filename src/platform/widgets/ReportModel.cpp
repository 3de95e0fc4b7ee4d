/*
 * Out-of-line helpers of the report model: millimetres rounded to whole report units, a page's
 * orientation read from its paper sides and turned by swapping them, and bands and pages appended,
 * each new page named "Page" plus the lowest free number.
 */
#include "platform/widgets/ReportModel.h"

#include <cmath>
#include <utility>

namespace platform {

int MmToReportUnits(double mm)
{
    // lround rounds to the nearest unit, halves away from zero: 210 mm is 793.70 units, so 794.
    return static_cast<int>(std::lround(mm * ReportUnitsPerMm));
}

ReportOrientation ReportPage::orientation() const
{
    // A square sheet counts as portrait, since only a strictly wider sheet is landscape.
    return paperMm.width() > paperMm.height() ? ReportOrientation::Landscape : ReportOrientation::Portrait;
}

void ReportPage::setOrientation(ReportOrientation wanted)
{
    if (orientation() != wanted)
        paperMm = QSizeF(paperMm.height(), paperMm.width());
}

ReportBand &ReportPage::addBand(ReportBandKind kind)
{
    ReportBand band;
    band.kind = kind;
    bands.push_back(std::move(band));
    // The returned reference points into the page's band vector, so the next addBand on this page
    // may invalidate it.
    return bands.back();
}

ReportPage &ReportModel::addPage()
{
    auto taken = [this](const QString &name) {
        for (const ReportPage &page : pages)
            if (page.name == name)
                return true;
        return false;
    };
    int number = 1;
    // Counts up from 1 past every name in use: with Page1 and Page3 present, the new page is
    // Page2.
    while (taken(QStringLiteral("Page%1").arg(number)))
        ++number;
    ReportPage page;
    page.name = QStringLiteral("Page%1").arg(number);
    pages.push_back(std::move(page));
    return pages.back();
}

} // namespace platform
