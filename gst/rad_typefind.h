/* The typefinder of RAD 1.0 tunes: audio/x-rad for a stream whose start the player would take. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

gboolean gst_kyrnplay_register_rad_typefind(GstPlugin* plugin);

G_END_DECLS
