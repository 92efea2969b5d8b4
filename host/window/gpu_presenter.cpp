/*
 * Draws frames through an SDL renderer in up to two passes. BeginFrame turns a frame's palette
 * indices into 32-bit colours in a small streaming texture; Present enlarges that by whole factors
 * into a render target, then scales the result smoothly into the fitted rectangle. Without a
 * usable render target the small texture goes straight to the window. The window's size starts at
 * 0 and is asked only for a whole Present, so the first Present has to be a whole one.
 */
#include "host/window/gpu_presenter.h"

#include <algorithm>
#include <array>

#include "host/window/x11_shared_image.h"

namespace host {

std::unique_ptr<GpuPresenter> GpuPresenter::Open(SDL_Window* window, SDL_Renderer* renderer,
                                                 double aspect) {
  // From here the presenter owns the renderer, so the early null return below also destroys it,
  // through the destructor.
  std::unique_ptr<GpuPresenter> presenter(new GpuPresenter(window, renderer, aspect));
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  // A failed query leaves `info` zeroed, which reads as no render targets and selects the single
  // pass.
  presenter->render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  presenter->picture_ =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        kPictureColumns, kPictureRows);
  if (presenter->picture_ == nullptr) return nullptr;
  // Without render targets the picture goes straight to the window, smoothly scaled.
  SDL_SetTextureScaleMode(presenter->picture_,
                          presenter->render_targets_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  return presenter;
}

// The textures go first: destroying the renderer frees the textures it still has, and the pointers
// here would then dangle.
GpuPresenter::~GpuPresenter() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  SDL_DestroyRenderer(renderer_);
}

void GpuPresenter::BeginFrame(const Frame& frame, std::span<const Rect> /*changed*/) {
  // The whole texture: every present draws all of it.
  const bool graphics = frame.video_mode == kGraphicsMode;
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) {
    // Outside graphics mode each index maps to opaque black, so the pixels' values do not matter.
    colours[i] = graphics ? 0xFF000000u | frame.Rgb(static_cast<uint8_t>(i)) : 0xFF000000u;
  }
  void* pixels = nullptr;
  int pitch = 0;
  // Locked memory need not hold the previous picture, so every pixel is rewritten. When the lock
  // fails, the texture is left as it was.
  if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
  for (int row = 0; row < kPictureRows; ++row) {
    // The pitch is in bytes and may exceed 320 * 4 = 1280, so rows are stepped in bytes before the
    // cast.
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + row * pitch);
    const uint8_t* in = &frame.pixels[static_cast<size_t>(row) * kPictureColumns];
    for (int column = 0; column < kPictureColumns; ++column) out[column] = colours[in[column]];
  }
  SDL_UnlockTexture(picture_);
}

void GpuPresenter::Present(std::span<const Rect> /*changed*/, bool whole) {
  if (whole) SizeOnServer(window_, shown_width_, shown_height_);
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  output_width = std::min(output_width, shown_width_);
  output_height = std::min(output_height, shown_height_);
  const Rect fitted = FitPicture(output_width, output_height, aspect_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target = {fitted.x, fitted.y, fitted.width, fitted.height};
  SDL_Texture* source = picture_;
  if (render_targets_) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // With the fallback of 4096 the widest factor is 4096 / 320 = 12, a texture 3840 pixels
    // across.
    const int max_side = info.max_texture_width > 0 ? info.max_texture_width : 4096;
    const int width =
        kPictureColumns * PrescaleFactor(fitted.width, kPictureColumns, max_side / kPictureColumns);
    const int height =
        kPictureRows * PrescaleFactor(fitted.height, kPictureRows, max_side / kPictureRows);
    // The enlarged texture is kept between presents and remade when its size changes, or when the
    // last attempt to make it failed.
    if (prescaled_ == nullptr || width != prescaled_width_ || height != prescaled_height_) {
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     width, height);
      prescaled_width_ = width;
      prescaled_height_ = height;
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      // Back to the window, or the final copy would be drawn into the texture itself.
      SDL_SetRenderTarget(renderer_, nullptr);
      source = prescaled_;
    }
  }
  SDL_RenderCopy(renderer_, source, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

}  // namespace host
