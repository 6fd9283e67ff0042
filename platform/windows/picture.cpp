/*
 * Keeps a drawing surface in memory as a 32-bit DIB selected into a device context of its own, and
 * saves it as a PNG through the Windows Imaging Component. Drawing goes through the canvas to GDI,
 * which fills the very memory that the encoder later reads, so no pixels are fetched back in
 * between. Saving encodes into a memory stream first and touches the output file only once the
 * whole PNG exists. A failure while encoding therefore leaves the file as it was.
 */
#include "platform/picture.h"

#include <objbase.h>
#include <wincodec.h>

#include <cerrno>
#include <new>
#include <vector>

#include "platform/windows/device_canvas.h"

struct Picture {
  HDC dc;
  HBITMAP bitmap;
  // Put back before the bitmap is deleted, since GDI does not delete a bitmap that is still
  // selected into a device context.
  HGDIOBJ previousBitmap;
  // The memory belongs to the bitmap and goes with it.
  const unsigned char* pixels;  // 32 bits a pixel, blue first, rows from the top
  int width;
  int height;
  std::unique_ptr<Canvas> canvas;  // on dc
};

Picture* CreatePicture(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return nullptr;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bitmap == nullptr) {
    DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
  Picture* picture = new (std::nothrow)
      Picture{dc,    bitmap, previousBitmap, static_cast<const unsigned char*>(pixels),
              width, height, nullptr};
  if (picture == nullptr) {
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return nullptr;
  }
  // From here the picture owns the three GDI handles, so one DestroyPicture call undoes
  // everything, with the canvas still null.
  try {
    picture->canvas = CreateDeviceCanvas(dc);
  } catch (const std::bad_alloc&) {
    DestroyPicture(picture);
    return nullptr;
  }
  return picture;
}

// The reference holds only until DestroyPicture, which deletes the canvas with the picture.
Canvas& PictureCanvas(Picture* picture) {
  return *picture->canvas;
}

namespace {

// Releases a COM object at the end of its scope.
template <typename T>
struct Held {
  T* object = nullptr;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

int ErrnoOf(HRESULT result) {
  return result == E_OUTOFMEMORY ? ENOMEM : EIO;
}

// The picture as a PNG in memory, in stream.
HRESULT Encode(const Picture& picture, IStream* stream) {
  // COM is started for each thread that encodes.
  thread_local const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // RPC_E_CHANGED_MODE means that the thread already runs COM in another apartment mode, which
  // serves as well.
  if (FAILED(initialised) && initialised != RPC_E_CHANGED_MODE) return initialised;
  Held<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&factory.object));
  Held<IWICBitmapEncoder> encoder;
  // Each step runs only if all before it succeeded, so the first failure is the one returned.
  if (SUCCEEDED(result))
    result = factory.object->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.object);
  if (SUCCEEDED(result)) result = encoder.object->Initialize(stream, WICBitmapEncoderNoCache);
  Held<IWICBitmapFrameEncode> frame;
  Held<IPropertyBag2> options;
  if (SUCCEEDED(result)) result = encoder.object->CreateNewFrame(&frame.object, &options.object);
  if (SUCCEEDED(result)) result = frame.object->Initialize(options.object);
  if (SUCCEEDED(result)) result = frame.object->SetSize(picture.width, picture.height);
  // The DIB's fourth byte is unused: the PNG is 8-bit RGB, written from rows of blue, green
  // and red.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(result)) result = frame.object->SetPixelFormat(&format);
  // SetPixelFormat writes back the nearest format the encoder offers; rows of three bytes a pixel
  // would be misread in another.
  if (SUCCEEDED(result) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  }
  if (SUCCEEDED(result)) {
    const UINT stride = static_cast<UINT>(picture.width) * 3;
    std::vector<BYTE> row;
    try {
      row.resize(stride);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const unsigned char* source = picture.pixels;
    for (int y = 0; y < picture.height && SUCCEEDED(result); ++y) {
      for (int x = 0; x < picture.width; ++x, source += 4) {
        // For x = 2, bytes 8 to 10 of the DIB's row go to bytes 6 to 8 here, and byte 11 is
        // dropped.
        row[3 * x] = source[0];
        row[3 * x + 1] = source[1];
        row[3 * x + 2] = source[2];
      }
      result = frame.object->WritePixels(1, stride, stride, row.data());
    }
  }
  // The frame has to be committed before the encoder that holds it.
  if (SUCCEEDED(result)) result = frame.object->Commit();
  if (SUCCEEDED(result)) result = encoder.object->Commit();
  return result;
}

}  // namespace

bool WritePicturePng(Picture* picture, std::FILE* out, int* error) {
  GdiFlush();  // GDI may still hold drawing calls for the DIB
  Held<IStream> stream;
  // TRUE leaves the memory to the stream, which frees it on its last release; it is not freed
  // here.
  HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, &stream.object);
  if (SUCCEEDED(result)) result = Encode(*picture, stream.object);
  STATSTG about{};
  // The length comes from the stream, because the memory block behind it can be larger than the
  // PNG.
  if (SUCCEEDED(result)) result = stream.object->Stat(&about, STATFLAG_NONAME);
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(result)) result = GetHGlobalFromStream(stream.object, &memory);
  if (FAILED(result)) {
    *error = ErrnoOf(result);
    return false;
  }
  const void* bytes = GlobalLock(memory);
  std::size_t size = static_cast<std::size_t>(about.cbSize.QuadPart);
  // A short write counts as a failure, though part of the PNG may then be in the file.
  bool written = bytes != nullptr && std::fwrite(bytes, 1, size, out) == size;
  if (!written) *error = bytes == nullptr ? ENOMEM : errno;
  GlobalUnlock(memory);
  return written;
}

std::string PictureTextFailure() {
  return "";
}

void LoadPictureTexts() {}  // GDI has its fonts at hand

void DestroyPicture(Picture* picture) {
  SelectObject(picture->dc, picture->previousBitmap);
  DeleteObject(picture->bitmap);
  DeleteDC(picture->dc);
  delete picture;
}
