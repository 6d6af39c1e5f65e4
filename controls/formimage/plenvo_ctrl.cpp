#include "controls/formimage/plenvo_ctrl.h"

#include "controls/formimage/logic/dib_section.h"
#include "controls/formimage/logic/jpeg_writer.h"
#include "controls/formimage/logic/picture_io.h"
#include "controls/formimage/logic/temp_services.h"
#include "controls/formimage/logic/twips.h"
#include "platform/com/file_version.h"
#include "platform/com/server_module.h"

namespace plenvo {

using orvo::com::DispId;
using orvo::com::HResult;
using orvo::com::Invocation;
using orvo::com::kOk;
using orvo::com::MemberInfo;
using orvo::com::ParamInfo;
using orvo::com::Variant;
using orvo::com::VarType;

const char kPlenvoClassId[] = "{1B903F5C-430C-4D68-A683-522E31CEA94B}";
const char kPlenvoProgId[] = "OrvoPlenvo.Plenvo";
const char kPlenvoTypeLibId[] = "{69835D5F-1B1C-4826-B3E1-26E14FED45BB}";
const char kDefaultCaption[] = "Plenvo";

namespace {

MemberInfo Method(DispId id, const char* name, std::vector<ParamInfo> params = {}, VarType result = VarType::Empty) {
    MemberInfo info;
    info.id = id;
    info.name = name;
    info.params = std::move(params);
    info.type = result;
    return info;
}

ParamInfo Param(const char* name, VarType type, bool optional = false) {
    ParamInfo param;
    param.name = name;
    param.type = type;
    param.optional = optional;
    return param;
}

// The text of a variant argument, as the page's scripts make it.
std::string TextOf(const Variant& value) {
    Variant text;
    if (orvo::com::ChangeType(value, VarType::BStr, &text) != kOk) return "";
    return text.bstr();
}

std::optional<std::string> OptionalText(const Invocation& call, size_t index) {
    if (index >= call.ArgCount() || call.Arg(index).IsMissing()) return std::nullopt;
    return TextOf(call.Arg(index));
}

// Without a container data path only local pages can be read: a path or
// a file: URL. Anything else completes as a failed read.
std::optional<Picture> ReadLocalPicture(const std::string& url) {
    std::string path = url;
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    else if (path.rfind("file:", 0) == 0) path.erase(0, 5);
    else if (path.find("://") != std::string::npos) return std::nullopt;
    return LoadPictureFile(path);
}

HResult RaiseFileError(Invocation& call, const FileError& error) {
    return call.Raise(error.number, "Plenvo", error.description);
}

}  // namespace

orvo::msgbox::Buttons MessageButtons(int style) {
    switch (style & 0xF) {
        case 1:
            return orvo::msgbox::Buttons::OkCancel;
        case 3:
            return orvo::msgbox::Buttons::YesNoCancel;
        case 4:
            return orvo::msgbox::Buttons::YesNo;
        case 2:  // abort, retry, ignore: the nearest the seam offers
        case 5:
            return orvo::msgbox::Buttons::RetryCancel;
        default:
            return orvo::msgbox::Buttons::Ok;
    }
}

orvo::msgbox::Icon MessageIcon(int style) {
    switch (style & 0x70) {
        case 16:
            return orvo::msgbox::Icon::Error;
        case 32:
            return orvo::msgbox::Icon::Question;
        case 48:
            return orvo::msgbox::Icon::Warning;
        case 64:
            return orvo::msgbox::Icon::Information;
        default:
            return orvo::msgbox::Icon::None;
    }
}

PlenvoCtrl::PlenvoCtrl() : host_(&UnattendedHost()), markers_(&settings_, &canvas_, this) {
    BuildEvents();
    BuildMembers();
    Init();
}

PlenvoCtrl::~PlenvoCtrl() = default;

const std::string& PlenvoCtrl::ClassId() const {
    static const std::string id = kPlenvoClassId;
    return id;
}

void PlenvoCtrl::BuildEvents() {
    Events().SetEvents({Method(kEventMarkerChange, "onmarkerchange"), Method(kEventSignatureChange, "onsignaturechange"),
                        Method(kEventRequestClose, "onrequestclose")});
}

void PlenvoCtrl::BuildMembers() {
    auto& t = table();
    t.AddField(0x40030002, "SPTOP_SIGNAREA", &pad_.SPTOP_SIGNAREA);
    t.AddField(0x40030003, "SPTOP_CANCELACCEPT", &pad_.SPTOP_CANCELACCEPT);
    t.AddField(0x40030004, "SPSIGNAREA_HEIGHT", &pad_.SPSIGNAREA_HEIGHT);
    t.AddField(0x40030005, "SPLCDWIDTH", &pad_.SPLCDWIDTH);
    t.AddField(0x40030006, "SPLCDHEIGHT", &pad_.SPLCDHEIGHT);
    t.AddField(0x40030007, "SPLCD_BUTTON_WIDTH", &pad_.SPLCD_BUTTON_WIDTH);
    t.AddField(0x40030008, "SPLCD_BUTTON_HEIGHT", &pad_.SPLCD_BUTTON_HEIGHT);
    t.AddField(0x40030009, "SPLEFT_CANCEL", &pad_.SPLEFT_CANCEL);
    t.AddField(0x4003000A, "SPLEFT_ACCEPT", &pad_.SPLEFT_ACCEPT);
    t.AddField(0x4003000B, "SPCOMPRESSION_MODE", &pad_.SPCOMPRESSION_MODE);
    t.AddField(0x4003000C, "SPWRITE_LCDIMAGE", &pad_.SPWRITE_LCDIMAGE);
    t.AddField(0x4003000D, "SPJUSTIFYMODE", &pad_.SPJUSTIFYMODE);
    t.AddField(0x40030026, "ShowImageBorder", &children_.canvasBorder);
    t.AddField(0x40030027, "MarkerString", &settings_.MarkerString);
    t.AddField(0x40030028, "StrokeString", &strokeString_);
    t.AddField(0x40030029, "CurrentColor", &settings_.CurrentColor);
    t.AddField(0x4003002A, "CurrentShape", &settings_.CurrentShape);
    t.AddField(0x4003002B, "CurrentSize", &settings_.CurrentSize);
    t.AddField(0x4003002C, "CircleRadius", &settings_.CircleRadius);
    t.AddField(0x4003002D, "CurrentFill", &settings_.CurrentFill);
    t.AddField(0x4003002E, "CurrentPenWidth", &currentPenWidth_);
    t.AddField(0x4003002F, "CurrentLabel", &settings_.CurrentLabel);
    t.AddField(0x40030030, "LineDrawWidth", &settings_.LineDrawWidth);
    t.AddField(0x40030031, "DELIM1", &settings_.DELIM1);
    t.AddField(0x40030032, "DELIM2", &settings_.DELIM2);
    t.AddField(0x40030033, "SizeMultiplier", &settings_.SizeMultiplier);
    t.AddField(0x40030034, "SquareMod", &settings_.SquareMod);
    t.AddField(0x40030035, "Version", &version_);
    t.AddField(0x40030036, "DrawLabelOnLine", &settings_.DrawLabelOnLine);
    t.AddField(0x40030037, "InkInputMode", &inkInputMode_);
    t.AddField(0x40030038, "PSCPDebug", &pscpDebug_);
    t.AddField(0x40030047, "EnableLogging", &trace_.enabled);

    MemberInfo currentImage = Method(0x68030000, "CurrentImage", {}, VarType::I4);
    currentImage.kind = orvo::com::MemberKind::Property;
    t.AddProperty(
        currentImage,
        [this](Invocation& call) {
            call.SetResult(Variant::I4(currentImage_));
            return kOk;
        },
        [this](Invocation& call) {
            SetImage(call.Arg(0).i4());
            return kOk;
        });
    MemberInfo pictureUrl = Method(0x68030001, "PictureFromURL", {}, VarType::BStr);
    pictureUrl.kind = orvo::com::MemberKind::Property;
    t.AddProperty(
        pictureUrl,
        [this](Invocation& call) {
            call.SetResult(Variant::BStr(pictureUrl_));
            return kOk;
        },
        [this](Invocation& call) {
            PutPictureFromUrl(call.Arg(0).bstr());
            return kOk;
        });

    auto none = [](Invocation&) { return kOk; };

    t.AddMethod(Method(0x60030021, "DisplayMessage",
                       {Param("strMessage", VarType::BStr), Param("nType", VarType::I2, true),
                        Param("strTitle", VarType::BStr, true)}),
                [this](Invocation& call) {
                    int style = call.Arg(1).IsMissing() ? 0 : call.Arg(1).i2();
                    if (style < 1) style = 0;
                    std::string title = call.Arg(2).IsMissing() ? "" : call.Arg(2).bstr();
                    host_->MessageBox(title.empty() ? kDefaultCaption : title, call.Arg(0).bstr(),
                                      MessageButtons(style), MessageIcon(style));
                    return kOk;
                });
    t.AddMethod(Method(0x60030022, "Disable"), [this](Invocation& call) {
        FileError error;
        Disable(&error);
        return error.number ? RaiseFileError(call, error) : kOk;
    });
    t.AddMethod(Method(0x60030023, "Enable"), [this](Invocation& call) {
        FileError error;
        Enable(&error);
        return error.number ? RaiseFileError(call, error) : kOk;
    });
    t.AddMethod(Method(0x60030024, "Init"), [this](Invocation&) {
        Init();
        return kOk;
    });
    t.AddMethod(Method(0x60030025, "ShowColor"), [this](Invocation&) {
        if (auto colour = host_->ChooseColour(settings_.CurrentColor)) settings_.CurrentColor = *colour;
        return kOk;
    });
    t.AddMethod(Method(0x60030026, "CreateStrokeString"), none);
    t.AddMethod(Method(0x60030027, "LoadInkData", {Param("strData", VarType::BStr)}), none);
    t.AddMethod(Method(0x60030028, "SetInkSize", {Param("nX", VarType::I4), Param("nY", VarType::I4)}), none);
    t.AddMethod(Method(0x60030029, "SetImageBorderVisible", {Param("bShowIT", VarType::Bool)}),
                [this](Invocation& call) {
                    children_.canvasBorder = call.Arg(0).IsTrue();
                    Repaint();
                    return kOk;
                });
    t.AddMethod(Method(0x6003002A, "LoadImageFile", {Param("strFile", VarType::BStr)}), [this](Invocation& call) {
        std::string reason;
        auto picture = LoadPictureFile(call.Arg(0).bstr(), &reason);
        if (!picture) {
            bool missing = reason.rfind("File not found", 0) == 0;
            return call.Raise(missing ? 53 : 481, "Plenvo", missing ? "File not found" : "Invalid picture");
        }
        canvas_.SetPicture(*picture);
        FollowCanvasSize();
        Init();
        return kOk;
    });
    t.AddMethod(Method(0x6003002B, "SaveImageFile", {Param("strFile", VarType::BStr, true)}),
                [this](Invocation& call) {
                    std::string target = call.Arg(0).IsMissing() ? "" : call.Arg(0).bstr();
                    if (target.empty()) target = host_->ChooseSaveFile().value_or("");
                    DibSection dib;
                    dib.CreateFromPicture(canvas_.Image());
                    JpegError error;
                    if (!SaveJpegFile(dib, target, 90, &error)) {
                        return call.Raise(error.number, error.source, error.description);
                    }
                    return kOk;
                });
    t.AddMethod(Method(0x6003002C, "SetMarkers", {Param("strMarkerString", VarType::BStr)}),
                [this](Invocation& call) {
                    markers_.SetMarkers(call.Arg(0).bstr());
                    return kOk;
                });
    t.AddMethod(Method(0x6003002D, "ClearMarkers"), [this](Invocation&) {
        markers_.ClearMarkers();
        return kOk;
    });
    t.AddMethod(Method(0x6003002E, "SetImage", {Param("Index", VarType::I4)}), [this](Invocation& call) {
        SetImage(call.Arg(0).i4());
        return kOk;
    });
    t.AddMethod(Method(0x6003002F, "ClearSignature"), none);
    t.AddMethod(Method(0x60030030, "SetSignature", {Param("strData", VarType::BStr)}), none);
    t.AddMethod(Method(0x60030031, "SetPenWidth", {Param("nWidth", VarType::I2)}), none);
    const std::vector<ParamInfo> hostCopy = {Param("strCustomer", VarType::BStr), Param("strPort", VarType::BStr),
                                             Param("strHostname", VarType::BStr), Param("sSrc", VarType::BStr),
                                             Param("sDest", VarType::BStr)};
    t.AddMethod(Method(0x60030032, "SendFileToHost", hostCopy, VarType::Bool), [this](Invocation& call) {
        call.SetResult(Variant::Bool(CopyWithHost(call, true)));
        return kOk;
    });
    t.AddMethod(Method(0x60030033, "GetFileFromHost", hostCopy, VarType::Bool), [this](Invocation& call) {
        call.SetResult(Variant::Bool(CopyWithHost(call, false)));
        return kOk;
    });
    t.AddMethod(Method(0x60030034, "GetCurrentDirectory", {}, VarType::BStr), [this](Invocation& call) {
        call.SetResult(Variant::BStr(workingFolder_));
        return kOk;
    });
    t.AddMethod(Method(0x60030035, "RemoveFile", {Param("strFile", VarType::BStr)}, VarType::Bool),
                [](Invocation& call) {
                    call.SetResult(Variant::Bool(RemoveFile(call.Arg(0).bstr())));
                    return kOk;
                });
    t.AddMethod(Method(0x60030039, "QuilletChangeDeviceInINI", {Param("strDevicename", VarType::BStr)}), none);
    t.AddMethod(Method(0x60030043, "TempDir", {}, VarType::BStr), [](Invocation& call) {
        call.SetResult(Variant::BStr(TempDir()));
        return kOk;
    });
    t.AddMethod(Method(0x60030044, "TempFile",
                       {Param("Create", VarType::Bool), Param("lpPrefixString", VarType::Variant, true),
                        Param("lpszPath", VarType::Variant, true)},
                       VarType::BStr),
                [this](Invocation& call) {
                    call.SetResult(Variant::BStr(TempFile(call.Arg(0).IsTrue(), OptionalText(call, 1),
                                                          OptionalText(call, 2), [this] { host_->YieldToEvents(); })));
                    return kOk;
                });
    t.AddMethod(Method(0x60030074, "QuilletSetAnnotation",
                       {Param("sAction", VarType::BStr), Param("sName", VarType::BStr), Param("sDate", VarType::BStr),
                        Param("sID", VarType::BStr)}),
                none);
    t.AddMethod(Method(0x60030075, "GetImageQuality", {}, VarType::BStr), [this](Invocation& call) {
        call.SetResult(Variant::BStr(imageQuality_));
        return kOk;
    });
    t.AddMethod(Method(0x60030083, "SetLogFile", {Param("sLogFile", VarType::Variant)}), [this](Invocation& call) {
        trace_.logFilePath = TextOf(call.Arg(0));
        return kOk;
    });
    t.AddMethod(Method(0x60030084, "SetDebugImage", {Param("sFile", VarType::Variant)}), [this](Invocation& call) {
        debugImagePrefix_ = TextOf(call.Arg(0));
        return kOk;
    });
    t.AddMethod(Method(0x60030087, "QuilletSetWexmoorModel"), none);
    t.AddMethod(Method(0x60030089, "QuilletRunSetup"), none);
    // The pad would write its signature image; without a pad nothing is written.
    t.AddMethod(Method(0x6003008B, "SaveTempImage", {Param("sImagePath", VarType::Variant)}), none);
}

int32_t PlenvoCtrl::WidthTwips() const { return canvas_.WidthTwips(); }
int32_t PlenvoCtrl::HeightTwips() const { return canvas_.HeightTwips(); }

void PlenvoCtrl::FollowCanvasSize() {
    if (currentImage_ != kImageSignatureRequested && currentImage_ != kImageSignatureOnPad) {
        host_->SizeChanged(WidthTwips(), HeightTwips());
    }
}

void PlenvoCtrl::Disable(FileError* error) {
    trace_.WriteLog("Disable!!!!!!!!!!!!!!!!", error);
    children_.pictureEnabled = false;
    children_.inkEnabled = false;
    controlDisabled_ = true;
    children_.padIconsVisible = false;
    Repaint();
}

void PlenvoCtrl::Enable(FileError* error) {
    trace_.WriteLog("Enable!!!!!!!!!!!!!!!!", error);
    children_.pictureEnabled = true;
    children_.inkEnabled = true;
    controlDisabled_ = false;
    children_.padIconsVisible = true;
    Repaint();
}

void PlenvoCtrl::SetImage(int32_t index) {
    currentImage_ = index;
    TraceQuietly("SetImage " + std::to_string(index));
    children_.padIconsVisible = false;
    children_.pictureVisible = false;
    children_.padVisible = false;
    if (index == kImageSignatureRequested) {
        // No signature pad is ever connected here: the ink surface serves.
        inkInputMode_ = 1;
        children_.inkVisible = true;
        TraceQuietly(std::string("  >>SetImage end. Quillet1.Visible=") + (children_.padVisible ? "True" : "False") +
                     " InkPicture1.Visible=" + (children_.inkVisible ? "True" : "False"));
    } else {
        children_.pictureVisible = true;
    }
    FollowCanvasSize();
    Repaint();
}

void PlenvoCtrl::PutPictureFromUrl(const std::string& url) {
    pictureUrl_ = url;
    if (host_->UserMode() && !url.empty()) {
        pictureLoading_ = true;
        if (startRead_) startRead_(url, "PictureFromURL");
        else OnReadComplete("PictureFromURL", ReadLocalPicture(url));
    }
    host_->PropertyChanged("PictureFromURL");
}

void PlenvoCtrl::OnReadComplete(const std::string& propertyName, const std::optional<Picture>& picture) {
    if (propertyName != "PictureFromURL") return;
    // Every read ends the wait, failed ones too, so SetMarkers never hangs.
    if (picture) {
        markers_.ClearMarkers();
        canvas_.SetPicture(*picture);
        canvas_.SaveCleanCopy();
        FollowCanvasSize();
        Repaint();
    }
    pictureLoading_ = false;
}

bool PlenvoCtrl::AskClearMarks() {
    return host_->MessageBox("CLEAR", "Are you sure you wish to clear the marks?", orvo::msgbox::Buttons::YesNo,
                             orvo::msgbox::Icon::None) == orvo::msgbox::Answer::Yes;
}

void PlenvoCtrl::CanvasMouseMove(double x, double y) {
    if (children_.pictureEnabled) markers_.MouseMove(x, y);
}

void PlenvoCtrl::CanvasClick() {
    if (children_.pictureEnabled) markers_.Click();
}

void PlenvoCtrl::CanvasDoubleClick() {
    if (children_.pictureEnabled) markers_.DoubleClick();
}

void PlenvoCtrl::CanvasMouseUp() {
    if (children_.pictureEnabled) markers_.MouseUp();
}

void PlenvoCtrl::OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) {
    canvas.FillRect(bounds, "white");
}

}  // namespace plenvo
