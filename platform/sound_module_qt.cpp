// The sound player's module: the samples go to a QAudioSink on Qt
// Multimedia's default output.
//
// Not QSoundEffect: its sample cache decodes on a thread of its own, and a
// file that thread cannot finish (one that is no sound at all) made the
// destruction of the next QSoundEffect wait for it forever. Here nothing
// reaches Qt but samples that were read completely beforehand.
//
// The wait for the end of the sound looks at the sink's events and at a
// monotonic clock in turn, ignoring the person's input, and gives up at a
// deadline: a sound that never starts or never ends cannot hang the screen.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>

#include "platform/sound_module_qt.h"

namespace dnv {
namespace {

// The longest the output may take nothing before the wait gives up, and
// the margin over the sound's length that the wait never goes beyond. (A
// fresh output stream may wait more than a second before it starts.)
constexpr int STALL_MS = 2500;
constexpr int START_MARGIN_MS = 4000;
// The output's own buffer.
constexpr int OUTPUT_BUFFER_MS = 200;
// How often the wait looks at the sink's events and the clock.
constexpr int POLL_MS = 10;

QAudioFormat::SampleFormat qt_format(SampleFormat f) {
    switch (f) {
    case SampleFormat::UINT8: return QAudioFormat::UInt8;
    case SampleFormat::INT16: return QAudioFormat::Int16;
    case SampleFormat::INT32: return QAudioFormat::Int32;
    case SampleFormat::FLOAT32: return QAudioFormat::Float;
    }
    return QAudioFormat::Unknown;
}

bool output_available() {
    return QCoreApplication::instance() && !QMediaDevices::defaultAudioOutput().isNull();
}

int play(const SoundClip& clip) {
    if (!QCoreApplication::instance()) return 0;
    if (clip.bytes_per_frame <= 0 || clip.sample_rate <= 0 || clip.size == 0) return 0;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return 0;  // no audio output: nothing to play on
    const int total_ms = clip.duration_ms;

    QAudioFormat format;
    format.setSampleRate(clip.sample_rate);
    format.setChannelCount(clip.channels);
    format.setSampleFormat(qt_format(clip.format));
    if (!device.isFormatSupported(format)) return 0;

    // The clip's bytes as they are: they outlive the sink.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(clip.bytes),
                                                     static_cast<qsizetype>(clip.size));
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    // A short output buffer: once the last bytes are handed on, what is
    // still to be heard is less than the silence behind the sound.
    sink.setBufferSize(clip.sample_rate * clip.bytes_per_frame * OUTPUT_BUFFER_MS / 1000);
    bool started = false;
    bool drained = false;
    QObject::connect(&sink, &QAudioSink::stateChanged, &sink, [&](QAudio::State state) {
        if (state == QAudio::ActiveState)
            started = true;
        else if (state == QAudio::IdleState || state == QAudio::StoppedState)
            drained = true;  // all played, or stopped by an error
    });
    QElapsedTimer clock;
    clock.start();
    sink.start(&source);
    if (sink.error() != QAudio::NoError) {
        sink.stop();
        return 0;
    }
    // The end: the output reports it, or all of the sound has been handed
    // on. Given up: when the output takes nothing for a while, or at the
    // latest a margin after the sound's length.
    qint64 handed_ms = -1;
    qint64 progress_at = 0;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, POLL_MS);
        QThread::msleep(POLL_MS);
        const qint64 now = clock.elapsed();
        const qint64 handed = sink.processedUSecs() / 1000;
        if (handed != handed_ms) {
            handed_ms = handed;
            progress_at = now;
        }
        if (drained || handed >= total_ms || sink.error() != QAudio::NoError) break;
        if (now - progress_at >= STALL_MS || now >= total_ms + START_MARGIN_MS) break;
    }
    const bool played = started && sink.error() == QAudio::NoError && (drained || handed_ms >= total_ms);
    sink.stop();
    return played ? 1 : 0;
}

const SoundModule MODULE{output_available, play};

}  // namespace
}  // namespace dnv

extern "C" __attribute__((visibility("default"))) const dnv::SoundModule* dnv_sound_module_v1() {
    return &dnv::MODULE;
}
