#pragma once

#include <QDate>
#include <QString>
#include <vector>

struct Zone;

// What the message after an import says of the bursts that began in its nights: one sentence
// per burst or rising leak of the zone's burst log whose first night is one of `nights`, such
// as "A burst of +2.1 (+3.4 m³/h) began on 20/07/2024.", the date as the grid writes it with
// `dateSeparator`; empty when none began. The zone's results must be computed.
QString BurstsBeganText(const Zone& zone, const std::vector<QDate>& nights,
                        const QString& dateSeparator);
