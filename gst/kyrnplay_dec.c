/* kyrnplaydec's element: its pads, properties and states, and the sink side, which gathers the
 * whole file before the tune is opened (kyrnplay_dec_stream.c plays it). */
#include "gst/kyrnplay_dec.h"

GST_DEBUG_CATEGORY(kyrnplay_dec_debug);
#define GST_CAT_DEFAULT kyrnplay_dec_debug

/* More than the player ever reads of a file (a tune lies in one block of its 16-bit heap): bytes
 * past it would never be heard, so a long stream that is not a tune costs no more memory. */
#define KEPT_BYTES (1u << 20)

enum { PROP_0, PROP_REPEAT, PROP_FADE, PROP_CHIP_RATE };

#define DEFAULT_REPEAT 0
#define DEFAULT_FADE FALSE
#define DEFAULT_CHIP_RATE TRUE

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(KYRNPLAY_DEC_MEDIA_TYPE));

G_DEFINE_TYPE(GstKyrnplayDec, gst_kyrnplay_dec, GST_TYPE_ELEMENT);
GST_ELEMENT_REGISTER_DEFINE(kyrnplaydec, "kyrnplaydec", GST_RANK_PRIMARY, GST_TYPE_KYRNPLAY_DEC);

/* Raw audio as the library renders it: its 16-bit or float samples in the host's byte order
 * (S16LE and F32LE on the little-endian machines Debian ships for), 1 or 2 channels (the chip is
 * mono; both sides equal), at any rate it makes. */
static GstPadTemplate* src_template(void) {
  gchar* text = g_strdup_printf(
      "audio/x-raw, format = (string) { %s, %s }, layout = (string) interleaved, "
      "rate = (int) [ %d, %d ], channels = (int) [ 1, 2 ]",
      GST_AUDIO_NE(S16), GST_AUDIO_NE(F32), KYRNPLAY_MIN_RATE, KYRNPLAY_MAX_RATE);
  GstCaps* caps = gst_caps_from_string(text);
  GstPadTemplate* pad_template = gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps);
  gst_caps_unref(caps);
  g_free(text);
  return pad_template;
}

/* Back to a fresh start: no file, no tune, a time segment from 0. */
static void reset(GstKyrnplayDec* self) {
  gst_adapter_clear(self->adapter);
  self->probed = FALSE;
  g_mutex_lock(&self->lock);
  g_clear_pointer(&self->file, g_bytes_unref);
  g_clear_pointer(&self->tune, kyrnplay_close);
  gst_audio_info_init(&self->info);
  self->length = GST_CLOCK_TIME_NONE;
  g_mutex_unlock(&self->lock);
  GST_OBJECT_LOCK(self);
  gst_segment_init(&self->segment, GST_FORMAT_TIME);
  GST_OBJECT_UNLOCK(self);
  self->seek_time = 0;
  self->frames = 0;
  self->need_segment = TRUE;
  self->segment_seqnum = gst_util_seqnum_next();
  self->tags_sent = FALSE;
  self->discont = TRUE;
}

void gst_kyrnplay_dec_refuse(GstKyrnplayDec* self, int error) {
  GST_ELEMENT_ERROR(self, STREAM, DECODE, ("%s (result %d)", kyrnplay_error_text(error), error),
                    ("libkyrnplay %s does not play the tune", kyrnplay_version()));
}

static GstFlowReturn sink_chain(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(parent);
  (void)pad;
  if (self->file) { /* upstream goes on after its EOS: nothing more is read */
    gst_buffer_unref(buffer);
    return GST_FLOW_EOS;
  }
  const gsize room = KEPT_BYTES - MIN(KEPT_BYTES, gst_adapter_available(self->adapter));
  if (gst_buffer_get_size(buffer) > room) {
    GstBuffer* kept =
        room > 0 ? gst_buffer_copy_region(buffer, GST_BUFFER_COPY_MEMORY, 0, room) : NULL;
    gst_buffer_unref(buffer);
    buffer = kept;
  }
  if (buffer) gst_adapter_push(self->adapter, buffer);

  /* A start that the player would refuse is refused at once, in the library's words, without
   * waiting for the rest of a long stream. */
  if (!self->probed && gst_adapter_available(self->adapter) >= KYRNPLAY_PROBE_SIZE) {
    const int result =
        kyrnplay_probe(gst_adapter_map(self->adapter, KYRNPLAY_PROBE_SIZE), KYRNPLAY_PROBE_SIZE);
    gst_adapter_unmap(self->adapter);
    if (result != KYRNPLAY_OK) {
      gst_kyrnplay_dec_refuse(self, result);
      return GST_FLOW_ERROR;
    }
    self->probed = TRUE;
  }
  return GST_FLOW_OK;
}

static gboolean sink_event(GstPad* pad, GstObject* parent, GstEvent* event) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(parent);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS:    /* audio/x-rad: the tune itself says the rest */
    case GST_EVENT_SEGMENT: /* bytes of the file; the source pad's segments are the tune's time */
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_EOS: {
      gst_event_unref(event);
      if (self->file) return TRUE;
      const gsize size = gst_adapter_available(self->adapter);
      GBytes* file =
          g_bytes_new_take(size > 0 ? gst_adapter_take(self->adapter, size) : NULL, size);
      g_mutex_lock(&self->lock);
      self->file = file;
      g_mutex_unlock(&self->lock);
      GST_DEBUG_OBJECT(self, "the whole file: %" G_GSIZE_FORMAT " bytes", size);
      gst_kyrnplay_dec_start_stream(self);
      return TRUE;
    }
    case GST_EVENT_FLUSH_START:
    case GST_EVENT_FLUSH_STOP:
      if (self->file) { /* the tune is read: what plays is the source pad's own */
        gst_event_unref(event);
        return TRUE;
      }
      if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        gst_adapter_clear(self->adapter);
        self->probed = FALSE;
      }
      return gst_pad_event_default(pad, parent, event);
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

static gboolean src_activate_mode(GstPad* pad, GstObject* parent, GstPadMode mode,
                                  gboolean active) {
  (void)parent;
  if (mode != GST_PAD_MODE_PUSH) return FALSE;
  return active ? TRUE : gst_pad_stop_task(pad);
}

static GstStateChangeReturn change_state(GstElement* element, GstStateChange transition) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(element);
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) reset(self);
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(gst_kyrnplay_dec_parent_class)->change_state(element, transition);
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) reset(self);
  return result;
}

/* A new repeat count or fade moves the end: the pipeline is told that the duration changed. */
static void set_bounds(GstKyrnplayDec* self, const GValue* value, guint prop_id) {
  g_mutex_lock(&self->lock);
  if (prop_id == PROP_REPEAT) {
    self->repeat = g_value_get_int(value);
    kyrnplay_set_repeat(self->tune, self->repeat);
  } else {
    self->fade = g_value_get_boolean(value);
    kyrnplay_set_fade(self->tune, self->fade);
  }
  const gboolean playing = self->tune != NULL;
  g_mutex_unlock(&self->lock);
  if (playing) {
    gst_element_post_message(GST_ELEMENT(self), gst_message_new_duration_changed(GST_OBJECT(self)));
  }
}

static void set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(object);
  switch (prop_id) {
    case PROP_REPEAT:
    case PROP_FADE:
      set_bounds(self, value, prop_id);
      break;
    case PROP_CHIP_RATE:
      g_mutex_lock(&self->lock);
      self->chip_rate = g_value_get_boolean(value);
      g_mutex_unlock(&self->lock);
      gst_pad_mark_reconfigure(self->srcpad); /* the task negotiates again */
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
  }
}

static void get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(object);
  g_mutex_lock(&self->lock);
  switch (prop_id) {
    case PROP_REPEAT:
      g_value_set_int(value, self->repeat);
      break;
    case PROP_FADE:
      g_value_set_boolean(value, self->fade);
      break;
    case PROP_CHIP_RATE:
      g_value_set_boolean(value, self->chip_rate);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
  }
  g_mutex_unlock(&self->lock);
}

static void finalize(GObject* object) {
  GstKyrnplayDec* self = GST_KYRNPLAY_DEC(object);
  kyrnplay_close(self->tune);
  g_clear_pointer(&self->file, g_bytes_unref);
  g_object_unref(self->adapter);
  g_mutex_clear(&self->lock);
  G_OBJECT_CLASS(gst_kyrnplay_dec_parent_class)->finalize(object);
}

static void gst_kyrnplay_dec_class_init(GstKyrnplayDecClass* klass) {
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
  const GParamFlags flags = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING;
  GST_DEBUG_CATEGORY_INIT(kyrnplay_dec_debug, "kyrnplaydec", 0, "RAD 1.0 tune decoder");
  object_class->set_property = set_property;
  object_class->get_property = get_property;
  object_class->finalize = finalize;
  element_class->change_state = change_state;

  g_object_class_install_property(
      object_class, PROP_REPEAT,
      g_param_spec_int("repeat", "Repeat",
                       "Loops of the order list after the first pass: 0 plays one pass (to where "
                       "the order list first loops), N that and N loops more, -1 for ever",
                       -1, G_MAXINT32, DEFAULT_REPEAT, flags));
  g_object_class_install_property(
      object_class, PROP_FADE,
      g_param_spec_boolean("fade", "Fade",
                           "Fade out over about 2 s once the repeats are done, as tuneplay "
                           "--loops ends, instead of ending at the loop",
                           DEFAULT_FADE, flags));
  g_object_class_install_property(
      object_class, PROP_CHIP_RATE,
      g_param_spec_boolean("chip-rate", "Chip rate",
                           "Keep the chip's own rate, 49,716 Hz, whenever downstream takes it "
                           "(its samples as they are); otherwise, or when false, the library "
                           "resamples to the rate nearest 48,000 Hz that downstream takes",
                           DEFAULT_CHIP_RATE, flags));

  gst_element_class_add_static_pad_template(element_class, &sink_template);
  gst_element_class_add_pad_template(element_class, src_template());
  gst_element_class_set_static_metadata(
      element_class, "RAD 1.0 tune decoder", "Codec/Decoder/Audio",
      "Plays RAD 1.0 tunes (OPL2 FM music) exactly as the KyRN '96 intro's player does, "
      "through libkyrnplay",
      "KyRN '96 intro authors <kyrn-intro@users.noreply.github.com>");
}

static void gst_kyrnplay_dec_init(GstKyrnplayDec* self) {
  GstElementClass* klass = GST_ELEMENT_GET_CLASS(self);
  self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
  gst_pad_set_chain_function(self->sinkpad, sink_chain);
  gst_pad_set_event_function(self->sinkpad, sink_event);
  gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);

  self->srcpad = gst_pad_new_from_template(gst_element_class_get_pad_template(klass, "src"), "src");
  gst_pad_set_activatemode_function(self->srcpad, src_activate_mode);
  gst_pad_set_event_function(self->srcpad, gst_kyrnplay_dec_src_event);
  gst_pad_set_query_function(self->srcpad, gst_kyrnplay_dec_src_query);
  gst_pad_use_fixed_caps(self->srcpad);
  gst_element_add_pad(GST_ELEMENT(self), self->srcpad);

  self->adapter = gst_adapter_new();
  g_mutex_init(&self->lock);
  self->repeat = DEFAULT_REPEAT;
  self->fade = DEFAULT_FADE;
  self->chip_rate = DEFAULT_CHIP_RATE;
  reset(self);
}
