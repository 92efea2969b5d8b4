/* kyrnplaydec: a GStreamer decoder element for RAD 1.0 tunes over libkyrnplay.
 *
 * The sink pad takes the whole file (audio/x-rad) before anything is heard, as decoders of
 * small whole-file formats do; once upstream's EOS has come, a task on the source pad renders
 * the tune as raw audio (S16LE or F32LE, mono or stereo, the chip's 49,716 Hz by default) and
 * pushes it. Seeks in time are the library's own, exact on its virtual clock.
 *
 * Threads: upstream's streaming thread runs the sink pad (chain, events); the source pad's task
 * renders and pushes; the application's thread sends seeks and queries and sets properties.
 * `lock` guards the tune and the settings between them; the source pad's stream lock keeps a
 * seek out of the middle of a render. */
#pragma once

#include <gst/audio/audio.h>
#include <gst/base/gstadapter.h>
#include <gst/gst.h>
#include <kyrnplay.h>

G_BEGIN_DECLS

#define GST_TYPE_KYRNPLAY_DEC (gst_kyrnplay_dec_get_type())
G_DECLARE_FINAL_TYPE(GstKyrnplayDec, gst_kyrnplay_dec, GST, KYRNPLAY_DEC, GstElement)

struct _GstKyrnplayDec {
  GstElement parent;
  GstPad* sinkpad;
  GstPad* srcpad;

  /* The file as it comes, on the sink pad's thread. */
  GstAdapter* adapter;
  gboolean probed; /* its start has passed kyrnplay_probe */

  /* Guarded by `lock`. */
  GMutex lock;
  GBytes* file; /* the whole file, once upstream's EOS has come; set once, then read-only */
  kyrnplay_tune* tune;
  gint repeat;
  gboolean fade;
  gboolean chip_rate;
  GstAudioInfo info; /* what the tune renders, once negotiated */
  /* The playing's length found last, and for which repeat count and fade. */
  GstClockTime length;
  gint length_repeat;
  gboolean length_fade;

  /* The output, on the source pad's stream lock; `segment` is read under the object lock. */
  GstSegment segment;
  GstClockTime seek_time; /* where the tune was last opened or sought to */
  guint64 frames;         /* frames pushed since */
  gboolean need_segment;
  guint32 segment_seqnum;
  gboolean tags_sent;
  gboolean discont;
};

/* The sink pad's media type, the typefinder's and the MIME entry's. */
#define KYRNPLAY_DEC_MEDIA_TYPE "audio/x-rad"

GST_ELEMENT_REGISTER_DECLARE(kyrnplaydec);

/* The source side (kyrnplay_dec_stream.c): the task that renders and pushes, the seeks and the
 * queries of the source pad. */
void gst_kyrnplay_dec_start_stream(GstKyrnplayDec* self);
gboolean gst_kyrnplay_dec_src_event(GstPad* pad, GstObject* parent, GstEvent* event);
gboolean gst_kyrnplay_dec_src_query(GstPad* pad, GstObject* parent, GstQuery* query);
/* The error message of a tune the library does not play, in its words and with its code. */
void gst_kyrnplay_dec_refuse(GstKyrnplayDec* self, int error);

G_END_DECLS
