/* libgstkyrnplay.so: the kyrnplaydec element and the audio/x-rad typefinder. */
#include <gst/gst.h>

#include "gst/kyrnplay_dec.h"
#include "gst/rad_typefind.h"

static gboolean plugin_init(GstPlugin* plugin) {
  const gboolean element = GST_ELEMENT_REGISTER(kyrnplaydec, plugin);
  const gboolean typefinder = gst_kyrnplay_register_rad_typefind(plugin);
  return element && typefinder;
}

/* The project has not chosen a licence (packaging/copyright: all rights reserved), which is
 * GStreamer's "Proprietary". The macro leaves the descriptor's padding to the compiler. */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, kyrnplay,
                  "RAD 1.0 tunes through libkyrnplay: the kyrnplaydec decoder and the audio/x-rad "
                  "typefinder",
                  plugin_init, KYRN_VERSION, "Proprietary", KYRN_PACKAGE, "Unknown package origin")
