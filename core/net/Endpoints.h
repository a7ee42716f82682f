#pragma once
// Every path the client asks of the service, in one place, so that no caller
// spells a path itself. The printf placeholders are kept as the service
// expects them; fill them with FormatPath. Free-text values (region names,
// keywords, posting text, company names, telephone numbers) must be passed
// through UrlEncodeText first; numeric ids and names that the service takes
// verbatim are inserted as they are.
//
// Host roles:
//   service host  - everything under "/vendra/client/", "/vendra/manager/"
//                   and "/vendra/software/Update.exe"
//   data host     - the feed and search pages under "/vendra/client2/" and
//                   the probe "/vendra/client/checkwebx.htm"
//   web-site host - member pages under "/client/" and "/payph/"
//   home-site host- the portal ("/uindex.php", "/users/", "/help/help.asp", ...)
#include <cstdarg>
#include <string>

namespace tarvo {

namespace endpoints {

// ---- Host probes and presence ---------------------------------------------
// Service host probe; status reply "TestOK".
inline constexpr const char* kTestInfo = "/vendra/client/info_upload.asp?action=Client_TestInfo";
// Data host probe; plain reply "TestOK".
inline constexpr const char* kCheckWeb = "/vendra/client/checkwebx.htm";
// Online sign (every 60 s after login) and sign-off notice; %d = member id.
inline constexpr const char* kAddOnLineSign = "/vendra/client/ChatInfo.asp?action=AddOnLineSign&userid=%d";
inline constexpr const char* kSetOffLineSign = "/vendra/client/ChatInfo.asp?action=SetOffLineSign&userid=%d";

// ---- Login, registration, password, update ---------------------------------
// %s username, %s password (both URL-encoded).
inline constexpr const char* kLogin =
    "/vendra/client/client_login.asp?action=Login_Client&loginSign=0&username=%s&password=%s";
// Registration script; the query follows in the order the service reads it.
inline constexpr const char* kRegisterScript = "/vendra/client/Register.asp";
// Every %s URL-encoded; usertype is a decimal number (%d).
inline constexpr const char* kRegister =
    "/vendra/client/Register.asp?action=Reg&username=%s&password=%s&name1=%s&usertype=%d"
    "&sex=%s&company=%s&province=%s&city=%s&url=%s&sj=%s&tel=%s&tel1=%s&sj1=%s&email=%s"
    "&address=%s&post=%s&postcard=%s&qq=%s&town=%s";
// %d member id, %s new password.
inline constexpr const char* kModifyPassword =
    "/vendra/client/Register.asp?action=ModifyRegPWD&thisid=%d&password=%s";
// The change as the client sends it: the service also wants the current
// password. %d member id, %s new password, %s current password (both enc).
inline constexpr const char* kModifyPasswordWithOld =
    "/vendra/client/Register.asp?action=ModifyRegPWD&thisid=%d&password=%s&oldpassword=%s";
inline constexpr const char* kUpdateVersionAuto = "/vendra/client/UpdateVersion.asp?action=Auto";
inline constexpr const char* kUpdateVersionHand = "/vendra/client/UpdateVersion.asp?action=Hand";
// The updater program itself (update host or service host).
inline constexpr const char* kUpdaterProgram = "/vendra/software/Update.exe";

// ---- Feed listings (data host; feed replies) -------------------------------
// First pages. Mode 0: %s code (enc), %d info type.
inline constexpr const char* kTopDatasMode0 =
    "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=%s&inType=%d&InfoType=0";
// Mode 1: %s code (enc) as keywords, %d info type.
inline constexpr const char* kTopDatasMode1 =
    "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&KeyWords=%s&inType=%d&Code=&InfoType=0";
// Mode 4 (consolidation): %s code (enc), %d info type.
inline constexpr const char* kTopDatasMode4 =
    "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=%s&inType=%d&InfoType=1";
// Modes 2 and 3: own postings and favourites, first page under "client2/",
// served by the service host, status replies. %s member flag.
inline constexpr const char* kTopDatasMode2 =
    "/vendra/client2/GetInfoByID.asp?action=GetTopDatas&Msg_Flag=%s";
inline constexpr const char* kTopDatasMode3 =
    "/vendra/client2/GetCollectInfo.asp?action=GetTopDatas&Msg_Flag=%s";

// Further pages. Mode 0: %s code, %ld StartNum, %ld TotalNum, %d info type.
inline constexpr const char* kCurDatasMode0 =
    "/vendra/client2/GetInfo.jsp?action=GetCurDatas&Code=%s&StartNum=%ld&TotalNum=%ld&inType=%d&InfoType=0";
// Mode 1: %ld StartNum, %ld TotalNum, %s keywords, %d info type.
inline constexpr const char* kCurDatasMode1 =
    "/vendra/client2/GetSearchInfo.jsp?action=GetCurDatas&StartNum=%ld&TotalNum=%ld&KeyWords=%s&inType=%d&Code=&InfoType=0";
// Mode 4: %s code, %ld StartNum, %ld TotalNum, %d info type.
inline constexpr const char* kCurDatasMode4 =
    "/vendra/client2/GetInfo.jsp?action=GetCurDatas&Code=%s&StartNum=%ld&TotalNum=%ld&inType=%d&InfoType=1";
// Modes 2 and 3 further pages live under "client/" (service host, status).
// %ld StartNum, %ld TotalNum, %s member flag.
inline constexpr const char* kCurDatasMode2 =
    "/vendra/client/GetInfoByID.asp?action=GetCurDatas&StartNum=%ld&TotalNum=%ld&Msg_Flag=%s";
inline constexpr const char* kCurDatasMode3 =
    "/vendra/client/GetCollectInfo.asp?action=GetCurDatas&StartNum=%ld&TotalNum=%ld&Msg_Flag=%s";

// New pages. Mode 0: %s maxid, %s code, %d info type.
inline constexpr const char* kNewDatasMode0 =
    "/vendra/client2/GetInfo.jsp?action=GetNewDatas&maxid=%s&Code=%s&inType=%d&InfoType=0";
// Mode 1: %s maxid, %s keywords, %d info type.
inline constexpr const char* kNewDatasMode1 =
    "/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=%s&KeyWords=%s&inType=%d&Code=&InfoType=0";
// Mode 4: %s maxid, %s code, %d info type.
inline constexpr const char* kNewDatasMode4 =
    "/vendra/client2/GetInfo.jsp?action=GetNewDatas&maxid=%s&Code=%s&inType=%d&InfoType=1";

// ---- Deleted / closed synchronisation (service host; status) ---------------
inline constexpr const char* kDelMaxId = "/vendra/client/GetDelInfo.asp?action=GetMaxID";
inline constexpr const char* kSuccessMaxId = "/vendra/client/GetSuccessInfo.asp?action=GetMaxID";
// %s max id.
inline constexpr const char* kNewDelInfoId = "/vendra/client/GetDelInfo.asp?action=GetNewDelInfoID&maxid=%s";
inline constexpr const char* kNewSuccessInfoId =
    "/vendra/client/GetSuccessInfo.asp?action=GetNewSuccessInfoID&maxid=%s";

// ---- Advertisement sign (web-site host; plain reply) -----------------------
inline constexpr const char* kAdvSign = "/client/getadvsign.php";

// ---- Publishing (service host; status) -------------------------------------
// %s: Msg_Code, Msg_Type, Msg_InfoType, Msg_Content, Msg_Tel, Msg_Flag,
// Msg_Company, Msg_StartCity, Msg_NetPhone, Msg_QQ, Msg_UserName;
// %d Msg_Class, %d InfoNum, %s Msg_OldID.
inline constexpr const char* kAddInfo =
    "/vendra/client/SetInfo.asp?action=Client_AddInfo&InfoSign=0&AddSign=NewInfo&Msg_Code=%s&Msg_Type=%s"
    "&Msg_InfoType=%s&Msg_Content=%s&Msg_Tel=%s&Msg_Flag=%s&Msg_Company=%s&Msg_StartCity=%s"
    "&Msg_NetPhone=%s&Msg_QQ=%s&Msg_UserName=%s&Msg_Class=%d&InfoNum=%d&Msg_OldID=%s";
// %s member flag.
inline constexpr const char* kGetInfoId = "/vendra/client/GetInfo.asp?action=GetInfoID&Msg_Flag=%s";
// %s posting text (enc).
inline constexpr const char* kGetNewString = "/vendra/client/GetNewString.asp?action=GetNew&oldString=%s";

// ---- Search pane (data host; feed) -----------------------------------------
// %s code, %s keywords (both enc). InfoType 0 or 1 as the listing kind says.
inline constexpr const char* kSearchTopDatas0 =
    "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&Code=%s&KeyWords=%s&inType=8&InfoType=0";
inline constexpr const char* kSearchTopDatas1 =
    "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&Code=%s&KeyWords=%s&inType=8&InfoType=1";
// %s maxid, %s code, %s keywords.
inline constexpr const char* kSearchNewDatas0 =
    "/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=%s&Code=%s&KeyWords=%s&inType=8&InfoType=0";
inline constexpr const char* kSearchNewDatas1 =
    "/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=%s&Code=%s&KeyWords=%s&inType=8&InfoType=1";
// %s code, %ld StartNum, %ld TotalNum, %s keywords. Always InfoType=0.
inline constexpr const char* kSearchCurDatas =
    "/vendra/client2/GetSearchInfo.jsp?action=GetCurDatas&Code=%s&StartNum=%ld&TotalNum=%ld&KeyWords=%s&inType=8&InfoType=0";

// ---- Favourites, friends, own postings (service host; status) --------------
// %s info id, %s favourites key.
inline constexpr const char* kSetCollect =
    "/vendra/client/GetCollectInfo.asp?action=SetCollectSign&InfoID=%s&Msg_Flag=%s";
inline constexpr const char* kCancelCollect =
    "/vendra/client/GetCollectInfo.asp?action=CancelCollectSign&InfoID=%s&Msg_Flag=%s";
// %s company (enc), %s QQ, %s net phone, %s poster member id, %d own id.
inline constexpr const char* kAddFriend =
    "/vendra/client/GetFrindInfo.asp?action=AddFrindInfo&Msg_Company=%s&Msg_QQ=%s&Msg_NetPhone=%s&Msg_Flag=%s&UserID=%d";
// %s friend-record id (not the member id).
inline constexpr const char* kDelFriend = "/vendra/client/GetFrindInfo.asp?action=DelFrindInfo&UserID=%s";
// %d own member id.
inline constexpr const char* kGetFriends = "/vendra/client/GetFrindInfo.asp?action=GetFrindInfo&UserID=%d";
// %s info id, %d own member id.
inline constexpr const char* kSetSuccessInfo = "/vendra/client/SetInfo.asp?action=SetSuccessInfoSign&thisid=%s&Msg_Flag=%d";
inline constexpr const char* kSetDelInfo = "/vendra/client/SetInfo.asp?action=SetDelInfoSign&thisid=%s&Msg_Flag=%d";

// ---- Chat (service host; status) -------------------------------------------
// %s partner member id.
inline constexpr const char* kGetOnLineSign = "/vendra/client/ChatInfo.asp?action=GetOnLineSign&userid=%s";
// %s partner member id, %d own id.
inline constexpr const char* kGetMsgInfo = "/vendra/client/ChatInfo.asp?action=GetMsgInfo&userid=%s&recvid=%d";
// %d partner id, %d own id, %s text (enc).
inline constexpr const char* kSendMsgInfo =
    "/vendra/client/ChatInfo.asp?action=SendMsgInfo&RecvUserID=%d&SendUserID=%d&RTFContent=%s";
// %d own member id.
inline constexpr const char* kAutoGetSendInfo = "/vendra/client/ChatInfo.asp?action=AutoGetSendInfo&userid=%d";

// ---- Member pages on the service host (browser dialog) ---------------------
inline constexpr const char* kManagerRoot = "/vendra/manager/";
// %s poster member id.
inline constexpr const char* kShowMemberInfo = "/vendra/manager/showmeminfo.asp?userid=%s";
// %d own member id.
inline constexpr const char* kMyInfos = "/vendra/manager/myinfos.asp?userid=%d";

// ---- Web-site host pages ---------------------------------------------------
// %s login name.
inline constexpr const char* kSoftCenter = "/client/softcenter.php?userid=%s";
inline constexpr const char* kSoftBottom = "/client/softbottom.php?userid=%s";
inline constexpr const char* kSoftTop = "/client/softtop.php?userid=%s";
inline constexpr const char* kWelcome = "/client/welcome.php?userid=%s";
// %s typed user name, %s typed password (not encoded).
inline constexpr const char* kSoftLogin = "/client/softlogoin.php?userid=%s&upass=%s";
// %s remembered user name.
inline constexpr const char* kLoginBig = "/client/loginbig.php?u=%s";
// %s user-name edit text.
inline constexpr const char* kPay = "/payph/pay.php?u=%s";
inline constexpr const char* kToolEmap = "/client/tools/emap.htm";
inline constexpr const char* kToolWnl = "/client/tools/wnl.htm";
inline constexpr const char* kToolPost = "/client/tools/post.htm";
inline constexpr const char* kToolCnlow = "/client/tools/cnlow.htm";
inline constexpr const char* kToolMaps = "/client/tools/maps.htm";
inline constexpr const char* kToolMobile = "/client/tools/mobile.htm";
inline constexpr const char* kToolWeather = "/client/tools/weather.htm";
inline constexpr const char* kToolGxgl = "/client/tools/gxgl/";
inline constexpr const char* kToolKuaidi = "/client/tools/kuaidi.htm";
inline constexpr const char* kToolSfzid = "/client/tools/sfzid.htm";
inline constexpr const char* kToolWeizhang = "/client/tools/weizhang.htm";
// %s login name.
inline constexpr const char* kSmsSend1 = "/client/smssend1.php?userid=%s";
inline constexpr const char* kSms = "/client/sms.php?userid=%s";
inline constexpr const char* kSfzidCheck = "/client/sfzid.php?userid=%s";
inline constexpr const char* kSfzHelp = "/client/sfz.php?userid=%s";
// %s login name, %s posting text (enc), %s contact text (enc).
inline constexpr const char* kSmsSend2 = "/client/smssend2.php?userid=%s&content=%s&mobile=%s";
// Where the net-phone program is offered when it is not installed (unless
// the deployment names another address).
inline constexpr const char* kNetPhoneDownload = "/download/netphone.htm";

// ---- Home-site host pages --------------------------------------------------
// %s city (enc).
inline constexpr const char* kRegionalSite = "/uindex.php?city=%s";
// %s login name; without a login the bare kUsersRoot.
inline constexpr const char* kUsersCentre = "/users/?userid=%s";
inline constexpr const char* kUsersRoot = "/users/";
inline constexpr const char* kHelp = "/help/help.asp";
inline constexpr const char* kZhuanxian = "/zhuanxian.asp";
// %s login name, %s password, %s target page (kHyts).
inline constexpr const char* kUserCh = "/user/user_ch.asp?username=%s&password=%s&myweb=%s";
inline constexpr const char* kHyts = "/hyts.asp";
inline constexpr const char* kService = "/service.asp";
inline constexpr const char* kAbout = "/Bottom/about.asp";

// ---- Partner logistics site pages ------------------------------------------
inline constexpr const char* kPartnerGqxxZb = "/gqxx_zb.asp";
inline constexpr const char* kPartnerGqxx = "/gqxx.asp";

// ---- Other addresses -------------------------------------------------------
// %s QQ number, %s partner site name.
inline constexpr const char* kQqMessage = "tencent://message/?uin=%s&Site=%s&Menu=yes";

}  // namespace endpoints

// printf-style formatting into a std::string of any length; use it to fill
// the placeholders of the paths above. An encoding error gives "".
std::string FormatPath(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string FormatPathV(const char* fmt, std::va_list args);

// The address of a path on a host for requests: "http://host:80path", or
// "http://name:portpath" when the host carries its own ":port".
std::string RequestUrl(const std::string& host, const std::string& path);
// The address of a page for the browser: "http://host" + path, the port kept
// only when the host carries one.
std::string PageUrl(const std::string& host, const std::string& path);

}  // namespace tarvo
