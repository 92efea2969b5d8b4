/* kyrnplaydec's source side: the caps it renders at, the task that renders and pushes, the tags,
 * seeks in time and the queries of the source pad. */
#include <math.h>

#include "gst/kyrnplay_dec.h"

GST_DEBUG_CATEGORY_EXTERN(kyrnplay_dec_debug);
#define GST_CAT_DEFAULT kyrnplay_dec_debug

/* Frames rendered a buffer: about 82 ms at the chip's rate. Each render is a turn of the
 * library's emulated PC on its own thread, so smaller buffers mean more turns and a slower
 * decode (gst/README.md has the measurement). */
#define CHUNK_FRAMES 4096
/* The rate asked of downstream when the chip's own is not taken: that of most sound devices. */
#define RESAMPLED_RATE 48000

/* The tags: the description as the title (its CR LF line ends as line feeds), and the format. */
#define CONTAINER_FORMAT "RAD 1.0"
#define AUDIO_CODEC "RAD 1.0 (OPL2 FM)"
#define ENCODER "Reality AdLib Tracker"

static gboolean takes_rate(const GstStructure* structure, gint rate) {
  const GValue* rates = gst_structure_get_value(structure, "rate");
  if (!rates) return TRUE;
  GValue wanted = G_VALUE_INIT;
  g_value_init(&wanted, G_TYPE_INT);
  g_value_set_int(&wanted, rate);
  const gboolean takes = gst_value_can_intersect(rates, &wanted);
  g_value_unset(&wanted);
  return takes;
}

/* From what downstream takes: the chip's rate when asked for and taken (else the rate nearest
 * RESAMPLED_RATE), one channel (the chip is mono), 16-bit samples (the chip's own). NULL when
 * downstream takes nothing the library makes. */
static GstCaps* choose_caps(GstKyrnplayDec* self, gboolean chip_rate) {
  GstCaps* ours = gst_pad_get_pad_template_caps(self->srcpad);
  GstCaps* taken = gst_pad_peer_query_caps(self->srcpad, ours);
  gst_caps_unref(ours);
  if (gst_caps_is_empty(taken)) {
    gst_caps_unref(taken);
    return NULL;
  }
  guint chosen = 0;
  gint rate = RESAMPLED_RATE;
  for (guint i = 0; chip_rate && i < gst_caps_get_size(taken); ++i) {
    if (takes_rate(gst_caps_get_structure(taken, i), KYRNPLAY_CHIP_RATE)) {
      chosen = i;
      rate = KYRNPLAY_CHIP_RATE;
      break;
    }
  }
  GstCaps* caps = gst_caps_copy_nth(taken, chosen);
  gst_caps_unref(taken);
  GstStructure* structure = gst_caps_get_structure(caps, 0);
  gst_structure_fixate_field_nearest_int(structure, "rate", rate);
  gst_structure_fixate_field_nearest_int(structure, "channels", 1);
  gst_structure_fixate_field_string(structure, "format", GST_AUDIO_NE(S16));
  return gst_caps_fixate(caps);
}

/* Opens the tune for `info`'s rate and channels (the chip's rate as the library's own, 0), with
 * the element's bounds, at `seconds` on its virtual clock. Under `lock`. */
static int open_tune(GstKyrnplayDec* self, const GstAudioInfo* info, double seconds) {
  const gint rate = GST_AUDIO_INFO_RATE(info) == KYRNPLAY_CHIP_RATE ? 0 : GST_AUDIO_INFO_RATE(info);
  gsize size = 0;
  const void* data = g_bytes_get_data(self->file, &size);
  int error = KYRNPLAY_OK;
  kyrnplay_tune* tune =
      kyrnplay_open_memory(data, size, rate, GST_AUDIO_INFO_CHANNELS(info), &error);
  if (!tune) return error;
  kyrnplay_set_repeat(tune, self->repeat);
  kyrnplay_set_fade(tune, self->fade);
  if (seconds > 0) kyrnplay_seek_seconds(tune, seconds);
  kyrnplay_close(self->tune);
  self->tune = tune;
  self->info = *info;
  return KYRNPLAY_OK;
}

/* Negotiates with downstream and opens the tune for what it takes; a tune already open for
 * another rate or channel count is opened again where it was, so a new downstream hears the rest
 * of it. FALSE (an error posted) when nothing fits or the library does not play the tune. */
static gboolean negotiate(GstKyrnplayDec* self) {
  g_mutex_lock(&self->lock);
  const gboolean chip_rate = self->chip_rate;
  g_mutex_unlock(&self->lock);
  GstCaps* caps = choose_caps(self, chip_rate);
  GstAudioInfo info;
  if (!caps || !gst_audio_info_from_caps(&info, caps)) {
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, (NULL),
                      ("downstream takes no raw audio that libkyrnplay makes"));
    if (caps) gst_caps_unref(caps);
    return FALSE;
  }
  g_mutex_lock(&self->lock);
  const gboolean reopen = !self->tune || GST_AUDIO_INFO_RATE(&info) != self->info.rate ||
                          GST_AUDIO_INFO_CHANNELS(&info) != self->info.channels;
  const gboolean again = self->tune != NULL;
  int error = KYRNPLAY_OK;
  if (reopen) {
    double seconds = (double)self->seek_time / GST_SECOND;
    if (again) {
      kyrnplay_position here;
      kyrnplay_get_position(self->tune, &here);
      seconds = here.seconds;
    }
    error = open_tune(self, &info, seconds);
  } else {
    self->info = info; /* the format alone: the next render takes it */
  }
  g_mutex_unlock(&self->lock);
  if (error != KYRNPLAY_OK) {
    gst_caps_unref(caps);
    gst_kyrnplay_dec_refuse(self, error);
    return FALSE;
  }
  if (reopen && again) {
    GST_OBJECT_LOCK(self);
    self->seek_time = self->segment.position;
    GST_OBJECT_UNLOCK(self);
    self->frames = 0;
  }
  GST_DEBUG_OBJECT(self, "rendering %" GST_PTR_FORMAT, caps);
  const gboolean pushed = gst_pad_push_event(self->srcpad, gst_event_new_caps(caps));
  gst_caps_unref(caps);
  if (!pushed) {
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, (NULL), ("downstream refused the caps"));
    gst_pad_mark_reconfigure(self->srcpad);
  }
  return pushed;
}

static gchar* title_of(const char* description) {
  GString* title = g_string_new(NULL);
  for (const char* c = description; *c; ++c) {
    if (*c == '\r') {
      g_string_append_c(title, '\n');
      if (c[1] == '\n') ++c;
    } else {
      g_string_append_c(title, *c);
    }
  }
  return g_string_free(title, FALSE);
}

static void push_tags(GstKyrnplayDec* self) {
  GstTagList* tags =
      gst_tag_list_new(GST_TAG_CONTAINER_FORMAT, CONTAINER_FORMAT, GST_TAG_AUDIO_CODEC, AUDIO_CODEC,
                       GST_TAG_ENCODER, ENCODER, NULL);
  g_mutex_lock(&self->lock);
  gchar* title = title_of(kyrnplay_description(self->tune));
  g_mutex_unlock(&self->lock);
  if (*title) gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, title, NULL);
  g_free(title);
  gst_pad_push_event(self->srcpad, gst_event_new_tag(tags));
  self->tags_sent = TRUE;
}

static void push_segment(GstKyrnplayDec* self) {
  GST_OBJECT_LOCK(self);
  GstEvent* event = gst_event_new_segment(&self->segment);
  GST_OBJECT_UNLOCK(self);
  gst_event_set_seqnum(event, self->segment_seqnum);
  gst_pad_push_event(self->srcpad, event);
  self->need_segment = FALSE;
}

/* The end of the playing or of the segment: EOS, or for a segment seek its segment-done. */
static void push_end(GstKyrnplayDec* self) {
  GST_OBJECT_LOCK(self);
  const gboolean segment_seek = (self->segment.flags & GST_SEGMENT_FLAG_SEGMENT) != 0;
  const gint64 end = GST_CLOCK_TIME_IS_VALID(self->segment.stop) ? (gint64)self->segment.stop
                                                                 : (gint64)self->segment.position;
  GST_OBJECT_UNLOCK(self);
  GstEvent* event;
  if (segment_seek) {
    GstMessage* message = gst_message_new_segment_done(GST_OBJECT(self), GST_FORMAT_TIME, end);
    gst_message_set_seqnum(message, self->segment_seqnum);
    gst_element_post_message(GST_ELEMENT(self), message);
    event = gst_event_new_segment_done(GST_FORMAT_TIME, end);
  } else {
    event = gst_event_new_eos();
  }
  gst_event_set_seqnum(event, self->segment_seqnum);
  gst_pad_push_event(self->srcpad, event);
}

/* Ends the task's run after an error that is posted already: downstream gets its EOS. */
static void stop_after_error(GstKyrnplayDec* self) {
  gst_pad_pause_task(self->srcpad);
  GstEvent* event = gst_event_new_eos();
  gst_event_set_seqnum(event, self->segment_seqnum);
  gst_pad_push_event(self->srcpad, event);
}

static void ensure_stream_start(GstKyrnplayDec* self) {
  GstEvent* start = gst_pad_get_sticky_event(self->srcpad, GST_EVENT_STREAM_START, 0);
  if (start) {
    gst_event_unref(start);
    return;
  }
  gchar* id = gst_pad_create_stream_id(self->srcpad, GST_ELEMENT(self), NULL);
  gst_pad_push_event(self->srcpad, gst_event_new_stream_start(id));
  g_free(id);
}

/* One turn of the task: negotiate when due, then render one buffer and push it. */
static void render_loop(gpointer data) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(data);
  GstPad* pad = self->srcpad;
  ensure_stream_start(self);
  if ((!self->tune || gst_pad_check_reconfigure(pad)) && !negotiate(self)) {
    stop_after_error(self);
    return;
  }
  if (self->need_segment) push_segment(self);
  if (!self->tags_sent) push_tags(self);

  const gint rate = GST_AUDIO_INFO_RATE(&self->info);
  const gint bpf = GST_AUDIO_INFO_BPF(&self->info);
  const GstClockTime pts =
      self->seek_time + gst_util_uint64_scale_int(self->frames, GST_SECOND, rate);
  guint64 want = CHUNK_FRAMES;
  GST_OBJECT_LOCK(self);
  const GstClockTime stop = self->segment.stop;
  GST_OBJECT_UNLOCK(self);
  if (GST_CLOCK_TIME_IS_VALID(stop)) {
    const guint64 before_stop =
        stop > self->seek_time
            ? gst_util_uint64_scale_int_ceil(stop - self->seek_time, rate, GST_SECOND)
            : 0;
    want = before_stop > self->frames ? MIN(want, before_stop - self->frames) : 0;
  }

  GstBuffer* buffer = gst_buffer_new_allocate(NULL, want * bpf, NULL);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  size_t made = 0;
  g_mutex_lock(&self->lock);
  if (want == 0) {
    made = 0;
  } else if (GST_AUDIO_INFO_FORMAT(&self->info) == GST_AUDIO_FORMAT_F32) {
    made = kyrnplay_render_float(self->tune, (float*)map.data, want);
  } else {
    made = kyrnplay_render_s16(self->tune, (int16_t*)map.data, want);
  }
  g_mutex_unlock(&self->lock);
  gst_buffer_unmap(buffer, &map);
  if (made == 0) {
    gst_buffer_unref(buffer);
    GST_DEBUG_OBJECT(self, "the end at %" GST_TIME_FORMAT, GST_TIME_ARGS(pts));
    push_end(self);
    gst_pad_pause_task(pad);
    return;
  }

  gst_buffer_set_size(buffer, made * bpf);
  self->frames += made;
  const GstClockTime end =
      self->seek_time + gst_util_uint64_scale_int(self->frames, GST_SECOND, rate);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = end - pts;
  if (self->discont) {
    GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    self->discont = FALSE;
  }
  GST_OBJECT_LOCK(self);
  self->segment.position = end;
  GST_OBJECT_UNLOCK(self);

  const GstFlowReturn flow = gst_pad_push(pad, buffer);
  if (flow == GST_FLOW_OK) return;
  if (flow == GST_FLOW_NOT_NEGOTIATED && gst_pad_needs_reconfigure(pad)) return; /* again */
  GST_DEBUG_OBJECT(self, "pausing: %s", gst_flow_get_name(flow));
  gst_pad_pause_task(pad);
  if (flow == GST_FLOW_EOS) {
    push_end(self);
  } else if (flow == GST_FLOW_NOT_LINKED || flow < GST_FLOW_EOS) {
    GST_ELEMENT_FLOW_ERROR(self, flow);
    stop_after_error(self);
  }
}

void gst_kyrnplay_dec_start_stream(GstKyrnplayDec* self) {
  gst_pad_start_task(self->srcpad, render_loop, self, NULL);
}

/* The length of the whole playing as the repeat count and fade bound it, found on a tune of its
 * own (it plays the tune through without rendering, which takes a while for many repeats) so that
 * the task renders on meanwhile, and kept for the next query. GST_CLOCK_TIME_NONE before the file
 * is read and when the tune plays for ever. */
static GstClockTime playing_length(GstKyrnplayDec* self) {
  g_mutex_lock(&self->lock);
  const gint repeat = self->repeat;
  const gboolean fade = self->fade;
  if (GST_CLOCK_TIME_IS_VALID(self->length) && self->length_repeat == repeat &&
      self->length_fade == fade) {
    const GstClockTime known = self->length;
    g_mutex_unlock(&self->lock);
    return known;
  }
  GBytes* file = self->tune && repeat >= 0 ? g_bytes_ref(self->file) : NULL;
  g_mutex_unlock(&self->lock);
  if (!file) return GST_CLOCK_TIME_NONE;
  gsize size = 0;
  const void* data = g_bytes_get_data(file, &size);
  kyrnplay_tune* probe = kyrnplay_open_memory(data, size, 0, 1, NULL);
  kyrnplay_set_repeat(probe, repeat);
  kyrnplay_set_fade(probe, fade);
  const double seconds = kyrnplay_length(probe);
  kyrnplay_close(probe);
  g_bytes_unref(file);
  if (seconds < 0) return GST_CLOCK_TIME_NONE;
  const GstClockTime length = (GstClockTime)llround(seconds * GST_SECOND);
  g_mutex_lock(&self->lock);
  self->length = length;
  self->length_repeat = repeat;
  self->length_fade = fade;
  g_mutex_unlock(&self->lock);
  return length;
}

static gboolean seek(GstKyrnplayDec* self, GstEvent* event) {
  gdouble rate;
  GstFormat format;
  GstSeekFlags flags;
  GstSeekType start_type, stop_type;
  gint64 start, stop;
  gst_event_parse_seek(event, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
  if (format != GST_FORMAT_TIME || rate <= 0) {
    GST_DEBUG_OBJECT(self, "only seeks in time forward are taken");
    return FALSE;
  }
  const GstClockTime length = playing_length(self);
  GstSegment segment;
  GST_OBJECT_LOCK(self);
  segment = self->segment;
  GST_OBJECT_UNLOCK(self);
  segment.duration = length;
  if (!gst_segment_do_seek(&segment, rate, format, flags, start_type, start, stop_type, stop,
                           NULL)) {
    return FALSE;
  }

  const guint32 seqnum = gst_event_get_seqnum(event);
  const gboolean flush = (flags & GST_SEEK_FLAG_FLUSH) != 0;
  if (flush) {
    GstEvent* flush_start = gst_event_new_flush_start();
    gst_event_set_seqnum(flush_start, seqnum);
    gst_pad_push_event(self->srcpad, flush_start);
  } else {
    gst_pad_pause_task(self->srcpad);
  }
  GST_PAD_STREAM_LOCK(self->srcpad);

  /* Again now that the task is held: a seek that does not flush goes on from where the running
   * time has got to. */
  GST_OBJECT_LOCK(self);
  segment = self->segment;
  segment.duration = length;
  gst_segment_do_seek(&segment, rate, format, flags, start_type, start, stop_type, stop, NULL);
  self->segment = segment;
  GST_OBJECT_UNLOCK(self);
  GST_DEBUG_OBJECT(self, "seek to %" GST_TIME_FORMAT, GST_TIME_ARGS(segment.position));
  g_mutex_lock(&self->lock);
  if (self->tune) kyrnplay_seek_seconds(self->tune, (double)segment.position / GST_SECOND);
  const gboolean file_read = self->file != NULL;
  g_mutex_unlock(&self->lock);
  self->seek_time = segment.position;
  self->frames = 0;
  self->need_segment = TRUE;
  self->segment_seqnum = seqnum;
  self->discont = TRUE;

  if (flush) {
    GstEvent* flush_stop = gst_event_new_flush_stop(TRUE);
    gst_event_set_seqnum(flush_stop, seqnum);
    gst_pad_push_event(self->srcpad, flush_stop);
  }
  if (flags & GST_SEEK_FLAG_SEGMENT) {
    GstMessage* message =
        gst_message_new_segment_start(GST_OBJECT(self), GST_FORMAT_TIME, (gint64)segment.position);
    gst_message_set_seqnum(message, seqnum);
    gst_element_post_message(GST_ELEMENT(self), message);
  }
  /* Before the file is read the segment waits for the tune: it opens there. */
  if (file_read) gst_kyrnplay_dec_start_stream(self);
  GST_PAD_STREAM_UNLOCK(self->srcpad);
  return TRUE;
}

gboolean gst_kyrnplay_dec_src_event(GstPad* pad, GstObject* parent, GstEvent* event) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(parent);
  if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
    const gboolean done = seek(self, event);
    gst_event_unref(event);
    return done;
  }
  return gst_pad_event_default(pad, parent, event);
}

gboolean gst_kyrnplay_dec_src_query(GstPad* pad, GstObject* parent, GstQuery* query) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(parent);
  GstFormat format;
  switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_DURATION: {
      gst_query_parse_duration(query, &format, NULL);
      if (format != GST_FORMAT_TIME) return FALSE;
      const GstClockTime length = playing_length(self);
      if (!GST_CLOCK_TIME_IS_VALID(length)) return FALSE;
      gst_query_set_duration(query, GST_FORMAT_TIME, (gint64)length);
      return TRUE;
    }
    case GST_QUERY_POSITION: {
      gst_query_parse_position(query, &format, NULL);
      if (format != GST_FORMAT_TIME) return FALSE;
      GST_OBJECT_LOCK(self);
      const gint64 position = (gint64)self->segment.position;
      GST_OBJECT_UNLOCK(self);
      gst_query_set_position(query, GST_FORMAT_TIME, position);
      return TRUE;
    }
    case GST_QUERY_SEEKING: {
      gst_query_parse_seeking(query, &format, NULL, NULL, NULL);
      if (format != GST_FORMAT_TIME) {
        gst_query_set_seeking(query, format, FALSE, -1, -1);
        return TRUE;
      }
      const GstClockTime length = playing_length(self);
      gst_query_set_seeking(query, GST_FORMAT_TIME, TRUE, 0,
                            GST_CLOCK_TIME_IS_VALID(length) ? (gint64)length : -1);
      return TRUE;
    }
    case GST_QUERY_SEGMENT: {
      GST_OBJECT_LOCK(self);
      gst_query_set_segment(
          query, self->segment.rate, GST_FORMAT_TIME, (gint64)self->segment.start,
          GST_CLOCK_TIME_IS_VALID(self->segment.stop) ? (gint64)self->segment.stop : -1);
      GST_OBJECT_UNLOCK(self);
      return TRUE;
    }
    default:
      return gst_pad_query_default(pad, parent, query);
  }
}
