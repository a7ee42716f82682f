/*
 * Plays named resource sounds. One QSoundEffect per name is created on first play, kept in
 * effects_, and owned by the player as its Qt parent.
 */
#include "gui/widgets/SoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

namespace tarvo {

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

bool SoundPlayer::IsKnown(const std::string& name) {
    return name == "STOCK" || name == "CAR" || name == "QQMSG";
}

QSoundEffect* SoundPlayer::Effect(const std::string& name) {
    auto it = effects_.find(name);
    if (it != effects_.end()) return it->second;
    // Loaded on first use: a machine without an audio device never pays for it.
    auto* effect = new QSoundEffect(this);
    effect->setSource(QUrl(QStringLiteral("qrc:/sounds/%1.wav").arg(QString::fromStdString(name))));
    effect->setVolume(0.8f);
    effects_.emplace(name, effect);
    return effect;
}

void SoundPlayer::Play(const std::string& name) {
    // Unknown names stop here before Effect is called, so effects_ only ever holds the three known
    // names.
    if (!IsKnown(name)) return;
    QSoundEffect* effect = Effect(name);
    // A sound that is still playing restarts from the beginning instead of queueing.
    if (effect->isPlaying()) effect->stop();
    effect->play();
}

}  // namespace tarvo
