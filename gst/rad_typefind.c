/* The typefinder of RAD 1.0 tunes. A stream is claimed when its start passes the player's own
 * first check, the signature and the version byte (kyrnplay_probe), and never otherwise: another
 * version of RAD, a text file named *.rad or anything else is left to the other typefinders. A
 * tune that passes but is cut short further on is claimed all the same, so that the decoder can
 * say why it does not play. */
#include "gst/rad_typefind.h"

#include <kyrnplay.h>

#include "gst/kyrnplay_dec.h"

static void find_rad(GstTypeFind* find, gpointer data) {
  (void)data;
  const guint8* start = gst_type_find_peek(find, 0, KYRNPLAY_PROBE_SIZE);
  if (start && kyrnplay_probe(start, KYRNPLAY_PROBE_SIZE) == KYRNPLAY_OK) {
    gst_type_find_suggest_empty_simple(find, GST_TYPE_FIND_MAXIMUM, KYRNPLAY_DEC_MEDIA_TYPE);
  }
}

gboolean gst_kyrnplay_register_rad_typefind(GstPlugin* plugin) {
  GstCaps* caps = gst_caps_new_empty_simple(KYRNPLAY_DEC_MEDIA_TYPE);
  const gboolean registered = gst_type_find_register(
      plugin, KYRNPLAY_DEC_MEDIA_TYPE, GST_RANK_PRIMARY, find_rad, "rad", caps, NULL, NULL);
  gst_caps_unref(caps);
  return registered;
}
