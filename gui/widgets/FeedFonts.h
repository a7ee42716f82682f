#pragma once
// Which installed font draws the feed. The marker renderer advances every
// character by the width of the digit "1" (twice that for a full-width
// character), which reads naturally only when the font's Latin half is
// monospaced at half the width of its Chinese characters. So the feed's
// default is such a font, and a face that this machine has no font for (the
// Windows face names stored in older settings files among them) is drawn
// with it too. A face that is installed is used as chosen, proportional or
// not.
#include <QFont>
#include <QString>
#include <QStringList>

namespace tarvo {

// The preferred faces of the default, in order: installed by the
// fonts-wqy-zenhei and fonts-noto-cjk packages.
const QStringList& MonoCjkCandidates();

// The first installed candidate; when none is installed, the best CJK face
// this machine has (or the application font's family).
QString DefaultFeedFamily();

// `face` when a font of that family is installed, else DefaultFeedFamily().
QString FeedFamilyFor(const QString& face);

// Installed faces that write Chinese and whose Latin letters, digits and
// punctuation all advance by half the width of a Chinese character, sorted.
// Measured once per process.
QStringList InstalledMonoCjkFamilies();

// Whether a family's Latin half is monospaced at half its Chinese width.
bool HasHalfWidthMonoLatin(const QString& family);

}  // namespace tarvo
