// The sound player's module: the samples go to a QAudioSink on Qt
// Multimedia's default output, played once (play) or over and over (the
// loop).
//
// Not QSoundEffect: its sample cache decodes on a thread of its own, and a
// file that thread cannot finish (one that is no sound at all) made the
// destruction of the next QSoundEffect wait for it forever. Here nothing
// reaches Qt but samples that were read completely beforehand.
//
// The wait for the end of the sound looks at the sink's events and at a
// monotonic clock in turn, ignoring the person's input, and gives up at a
// deadline: a sound that never starts or never ends cannot hang the screen.
//
// The loop waits for nothing: one output stream for the whole loop, fed
// from a timer of the event loop with the clip and the pause's silence in
// turn, as much as the output takes each time. The stream stays open across
// the pauses, so a repeat starts on time and the sound server sees one
// stream from the start to the stop. An output that stops taking samples
// (a stalled or vanished sound server) ends the loop, and its timer with it.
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
#include <QTimer>

#include <algorithm>
#include <memory>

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
// The loop's output buffer, and how often the loop tops it up: a few times
// within it, so the output never runs dry while the event loop runs.
constexpr int LOOP_BUFFER_MS = 250;
constexpr int LOOP_FEED_MS = 25;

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

// The output's format for the clip, when the device takes it.
bool clip_format(const QAudioDevice& device, const SoundClip& clip, QAudioFormat& format) {
    format.setSampleRate(clip.sample_rate);
    format.setChannelCount(clip.channels);
    format.setSampleFormat(qt_format(clip.format));
    return device.isFormatSupported(format);
}

int play(const SoundClip& clip) {
    if (!QCoreApplication::instance()) return 0;
    if (clip.bytes_per_frame <= 0 || clip.sample_rate <= 0 || clip.size == 0) return 0;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return 0;  // no audio output: nothing to play on
    const int total_ms = clip.duration_ms;

    QAudioFormat format;
    if (!clip_format(device, clip, format)) return 0;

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

// The one loop of the process. Each start opens a new sink (`generation`
// tells a feed that was running then that its loop is gone); a stop closes
// it. Fed only from its timer, on the user-interface thread.
class Loop {
public:
    Loop() {
        timer_.setInterval(LOOP_FEED_MS);
        QObject::connect(&timer_, &QTimer::timeout, [this] { feed(); });
    }

    int start(const SoundClip& clip, const SoundRepeat& repeat) {
        stop();
        if (!QCoreApplication::instance()) return 0;
        if (clip.bytes_per_frame <= 0 || clip.sample_rate <= 0 || clip.size == 0) return 0;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return 0;  // no audio output: nothing to play on
        QAudioFormat format;
        if (!clip_format(device, clip, format)) return 0;

        frame_ = clip.bytes_per_frame;
        clip_ = QByteArray(reinterpret_cast<const char*>(clip.bytes), static_cast<qsizetype>(clip.size));
        clip_.truncate(clip_.size() - clip_.size() % frame_);
        const qint64 pause_frames = static_cast<qint64>(clip.sample_rate) * std::max(repeat.pause_ms, 0) / 1000;
        cycle_ = clip_.size() + pause_frames * frame_;
        const qsizetype buffer = static_cast<qsizetype>(clip.sample_rate) * frame_ * LOOP_BUFFER_MS / 1000;
        // 8-bit PCM is unsigned: its silence is the middle value.
        silence_ = QByteArray(std::max<qsizetype>(buffer - buffer % frame_, frame_),
                              clip.format == SampleFormat::UINT8 ? '\x80' : '\0');
        repeat_ = repeat;
        at_ = 0;
        ending_ = false;
        tail_ = 0;

        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setBufferSize(buffer);
        sink_->setVolume(std::clamp(repeat.volume, 0.0, 1.0));
        out_ = sink_->start();
        if (!out_ || sink_->error() != QAudio::NoError) {
            stop();
            return 0;
        }
        ++generation_;
        taken_at_.start();
        feed();
        if (!sink_) return 0;  // the output failed at once
        timer_.start();
        return 1;
    }

    void stop() {
        ++generation_;
        timer_.stop();
        if (sink_) sink_->stop();
        sink_.reset();  // the sink owns out_
        out_ = nullptr;
    }

    bool playing() const { return sink_ != nullptr; }

private:
    // Hands the output as much of the clip and the pause as it takes now;
    // a new repeat is asked for first. Declined, the loop hands on one
    // output buffer of silence more, which pushes the end of the last play
    // out of the buffer however short the pause, and then ends. An output
    // that failed, or that took nothing for STALL_MS, ends the loop.
    void feed() {
        if (!sink_) return;
        if (sink_->error() == QAudio::OpenError || sink_->error() == QAudio::FatalError ||
            sink_->state() == QAudio::StoppedState) {
            stop();
            return;
        }
        for (;;) {
            const qint64 room = sink_->bytesFree();
            const qint64 free = room - room % frame_;
            if (free <= 0) break;
            if (ending_ && tail_ <= 0) {
                stop();
                return;
            }
            if (!ending_ && at_ >= cycle_) {
                at_ = 0;
                const unsigned generation = generation_;
                const bool go = !repeat_.keep_going || repeat_.keep_going(repeat_.context);
                if (generation != generation_) return;  // stopped or replaced by the question itself
                if (!go) {
                    ending_ = true;
                    tail_ = std::max<qint64>(silence_.size(), sink_->bufferSize());
                    continue;
                }
            }
            qint64 written = 0;
            if (ending_) {
                written = out_->write(silence_.constData(), std::min({free, tail_, qint64{silence_.size()}}));
                tail_ -= std::max<qint64>(written, 0);
            } else if (at_ < clip_.size()) {
                written = out_->write(clip_.constData() + at_, std::min(free, clip_.size() - at_));
                at_ += std::max<qint64>(written, 0);
            } else {
                written = out_->write(silence_.constData(), std::min({free, cycle_ - at_, qint64{silence_.size()}}));
                at_ += std::max<qint64>(written, 0);
            }
            if (written <= 0) break;
            taken_at_.start();
        }
        if (taken_at_.elapsed() >= STALL_MS) stop();
    }

    QTimer timer_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* out_ = nullptr;  // the sink's input, owned by it
    QByteArray clip_;
    QByteArray silence_;
    SoundRepeat repeat_;
    int frame_ = 1;
    qint64 cycle_ = 0;  // bytes of one repeat: the clip and the pause
    qint64 at_ = 0;     // where in the repeat the next byte handed on lies
    bool ending_ = false;  // declined: the silence behind the last play goes on
    qint64 tail_ = 0;      // bytes of it still to hand on
    QElapsedTimer taken_at_;  // since the output last took something
    unsigned generation_ = 0;
};

// Made on the first start and kept for the life of the process: the
// module is never unloaded, and a stopped loop holds no output.
Loop& the_loop() {
    static Loop* const loop = new Loop;
    return *loop;
}

int loop_start(const SoundClip& clip, const SoundRepeat& repeat) { return the_loop().start(clip, repeat); }

void loop_stop() {
    if (QCoreApplication::instance()) the_loop().stop();
}

bool loop_playing() { return QCoreApplication::instance() && the_loop().playing(); }

const SoundModule MODULE{output_available, play, loop_start, loop_stop, loop_playing};

}  // namespace
}  // namespace dnv

extern "C" __attribute__((visibility("default"))) const dnv::SoundModule* dnv_sound_module_v2() {
    return &dnv::MODULE;
}
