#include "apps/common/pdf_document.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "apps/common/fax_g4.h"
#include "apps/common/jpeg_file.h"

namespace Pictavo::Images {
namespace {

using Object = QPDFObjectHandle;

// PDF's own unit: a point, 1/72 inch. A page that does not tell its resolution is taken at
// one pixel a point.
constexpr double kPointsPerInch = 72.0;

double PageLength(int pixels, double dpi) { return pixels * kPointsPerInch / (dpi > 0 ? dpi : kPointsPerInch); }

std::shared_ptr<Buffer> BufferOf(const std::vector<std::uint8_t>& bytes) {
  auto buffer = std::make_shared<Buffer>(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
  return buffer;
}

// The rows as the image has them (1, 4 or 8 bits an index, or RGB), Flate-coded.
std::shared_ptr<Buffer> FlateRows(const RasterImage& image) {
  Pl_Buffer coded("pdf page");
  Pl_Flate flate("pdf page flate", &coded, Pl_Flate::a_deflate);
  std::vector<std::uint8_t> scratch(image.RowBytes());
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.Row(y, scratch);
    flate.write(row, image.RowBytes());
  }
  flate.finish();
  return coded.getBufferSharedPointer();
}

// /Indexed /DeviceRGB with the palette as its lookup string.
Object IndexedColourSpace(const RasterImage& image) {
  std::string lookup;
  for (std::uint32_t colour : image.palette) {
    lookup += static_cast<char>((colour >> 16) & 0xFF);
    lookup += static_cast<char>((colour >> 8) & 0xFF);
    lookup += static_cast<char>(colour & 0xFF);
  }
  return Object::newArray({Object::newName("/Indexed"), Object::newName("/DeviceRGB"),
                           Object::newInteger(static_cast<long long>(image.palette.size()) - 1),
                           Object::newString(lookup)});
}

// The image XObject of a page, coded as the page's kind asks.
Object PageImage(QPDF& pdf, const RasterImage& image, const PdfPageCoding& coding) {
  Object stream = pdf.newStream();
  Object dict = stream.getDict();
  dict.replaceKey("/Type", Object::newName("/XObject"));
  dict.replaceKey("/Subtype", Object::newName("/Image"));
  dict.replaceKey("/Width", Object::newInteger(image.width));
  dict.replaceKey("/Height", Object::newInteger(image.height));
  const bool indexed = image.kind == RasterImage::Kind::Indexed;
  const bool grey = indexed && image.GreyRamp();
  if (indexed && image.bitsPerSample == 1) {
    // Black and white: CCITT Group 4. The coding keeps the bits as they are (BlackIs1), and
    // the colour space says what they stand for.
    Object parameters = Object::newDictionary();
    parameters.replaceKey("/K", Object::newInteger(-1));
    parameters.replaceKey("/Columns", Object::newInteger(image.width));
    parameters.replaceKey("/Rows", Object::newInteger(image.height));
    parameters.replaceKey("/BlackIs1", Object::newBool(true));
    stream.replaceStreamData(BufferOf(EncodeFaxG4(image)), Object::newName("/CCITTFaxDecode"), parameters);
    dict.replaceKey("/BitsPerComponent", Object::newInteger(1));
    dict.replaceKey("/ColorSpace", grey ? Object::newName("/DeviceGray") : IndexedColourSpace(image));
    return stream;
  }
  if (coding.jpeg && (grey || !indexed)) {
    stream.replaceStreamData(BufferOf(EncodeJpeg(image, coding.jpegQuality)), Object::newName("/DCTDecode"),
                             Object::newNull());
    dict.replaceKey("/BitsPerComponent", Object::newInteger(8));
    dict.replaceKey("/ColorSpace", Object::newName(grey ? "/DeviceGray" : "/DeviceRGB"));
    return stream;
  }
  stream.replaceStreamData(FlateRows(image), Object::newName("/FlateDecode"), Object::newNull());
  dict.replaceKey("/BitsPerComponent", Object::newInteger(indexed ? image.bitsPerSample : 8));
  dict.replaceKey("/ColorSpace", !indexed ? Object::newName("/DeviceRGB")
                                 : grey   ? Object::newName("/DeviceGray")
                                          : IndexedColourSpace(image));
  return stream;
}

// The document the module hands out; PdfWriter adds the file's name to its errors.
class QpdfDocument final : public PdfDocument {
 public:
  QpdfDocument() { FPdf.emptyPDF(); }

  void AddPage(const RasterImage& image, const PdfPageCoding& coding) override {
    const double width = PageLength(image.width, image.XDpi());
    const double height = PageLength(image.height, image.YDpi());
    Object xobjects = Object::newDictionary();
    xobjects.replaceKey("/Im0", PageImage(FPdf, image, coding));
    Object resources = Object::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    // The image's unit square stretched over the whole page.
    const std::string drawing = "q " + Object::newReal(width, 4).unparse() + " 0 0 " +
                                Object::newReal(height, 4).unparse() + " 0 0 cm /Im0 Do Q\n";
    Object page = FPdf.makeIndirectObject(Object::newDictionary());
    page.replaceKey("/Type", Object::newName("/Page"));
    page.replaceKey("/MediaBox", Object::newArray(Object::Rectangle(0, 0, width, height)));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", FPdf.newStream(drawing));
    QPDFPageDocumentHelper(FPdf).addPage(QPDFPageObjectHelper(page), false);
  }

  void Write(std::FILE* stream, const std::string& fileName) override {
    QPDFWriter writer(FPdf);
    writer.setOutputFile(fileName.c_str(), stream, false);  // the caller closes the stream
    // The pages' streams are written as they were coded: nothing decoded, nothing coded again.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setDeterministicID(true);
    writer.write();
  }

 private:
  QPDF FPdf;
};

}  // namespace
}  // namespace Pictavo::Images

using Pictavo::Images::QpdfDocument;

extern "C" __attribute__((visibility("default"))) Pictavo::Images::PdfDocument* PictavoNewPdfDocument() {
  try {
    return new QpdfDocument();
  } catch (const std::exception&) {
    return nullptr;
  }
}
