#pragma once
// The arrival sounds, played from the program's resources without ever
// waiting for them: a burst of postings overlaps or cuts sounds instead of
// delaying the feed. Lives on the user-interface thread.
#include <QObject>
#include <map>

#include "core/common/Effects.h"

class QSoundEffect;

namespace tarvo {

class SoundPlayer : public QObject, public Sound {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    // "STOCK", "CAR" or "QQMSG"; any other name plays nothing.
    void Play(const std::string& name) override;
    static bool IsKnown(const std::string& name);

private:
    QSoundEffect* Effect(const std::string& name);
    std::map<std::string, QSoundEffect*> effects_;
};

}  // namespace tarvo
