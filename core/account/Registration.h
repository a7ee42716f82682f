#pragma once
// Becoming a member: the registration form's checks in their fixed order,
// the request with its keys in the order the service reads them, four
// attempts 100 ms apart, and what each reply means for the dialog.
//
// A dialog request: it runs on the calling (user-interface) thread.
#include <functional>
#include <string>

namespace tarvo {

class Clock;
class Transport;

struct RegistrationForm {
    std::string userName;      // "帐　　号"     username
    std::string password;      // "密　　码"     password
    std::string confirm;       // "密码确认"
    std::string name;          // "姓　　名"     name1
    std::string sex;           // "男" / "女"    sex
    int userType = 0;          // 0 物流会员, 1 货主会员, 2 车主会员   usertype
    std::string areaCode;      // "电　　话"     tel = area code "-" number
    std::string telephone;
    std::string province;      // "所属城市"     province (kProvincePlaceholder: none chosen)
    std::string city;          //                city (kCityPlaceholder: none chosen)
    std::string mobile;        // "手　　机"     sj
    std::string company;       // "公司名称"     company
    std::string idCard;        // "身份证号"     postcard
    std::string address;       // "详细地址"     address
    std::string postCode;      // "邮政编码"     post
    std::string qq;            // "ＱＱ号码"     qq
    std::string email;         // "Email"        email
    std::string netPhone;      // "网络电话"     sj1
};

class Registration {
public:
    static constexpr int kAttempts = 4;
    static constexpr int kRetryPauseMs = 100;
    static constexpr const char* kProvincePlaceholder = "所属省份";
    static constexpr const char* kCityPlaceholder = "所属城市";

    // The entry a refusal is about: the dialog focuses it (and clears it
    // when `clear` says so).
    enum class Field {
        None, UserName, Password, Confirm, Name, AreaCode, Telephone, Province, City,
        Mobile, Company, Address, PostCode, Email,
    };

    struct Check {
        bool ok = true;
        std::string message;
        Field field = Field::None;
        bool clear = false;
    };

    // The first rule the form breaks, or ok. Lengths are GBK bytes; a byte of
    // 0x80 or more is a Chinese byte.
    static Check CheckForm(const RegistrationForm& form);

    // "/vendra/client/Register.asp?action=Reg&username=...&town=": every
    // value URL-encoded (GBK), usertype a number; url, tel1 and town empty.
    static std::string RequestPath(const RegistrationForm& form);

    enum class Outcome {
        NetworkFailed,      // only "Error" (or nothing) in four attempts: dialog stays
        AlreadyRegistered,  // "HasReged": dialog stays
        NumberTaken,        // "HasRegedTel...": dialog stays
        AwaitingReview,     // "RegNoGo": closes
        Registered,         // "RegSuccess...": closes
        Other,              // anything else: closes without a message
    };

    struct Result {
        Outcome outcome = Outcome::NetworkFailed;
        std::string message;      // "" when none is shown
        bool closeDialog = false;
    };

    static Result Judge(const std::string& reply);

    Registration(Transport& transport, Clock& clock, std::function<std::string()> serviceHost);

    // Sends the request (the form is not checked here) and judges the reply.
    Result Submit(const RegistrationForm& form);

    // Messages.
    static constexpr const char* kMsgNetworkFailed = "注册失败,请检查网络是否已连接!";
    static constexpr const char* kMsgAlreadyRegistered = "此帐号已被注册,请重新选择帐号注册!";
    static constexpr const char* kMsgNumberTaken = "此电话或手机已被注册使用,请与400-555-0188联系!";
    static constexpr const char* kMsgAwaitingReview =
        "信息提交成功,请等待管理员的审核!\n\n如有问题请与管理员联系!\n\n总部咨询电话:400-555-0188";
    static constexpr const char* kMsgRegistered = "恭喜您注册成功!\n\n请使用新的帐号和密码登录。";

private:
    Transport& transport_;
    Clock& clock_;
    std::function<std::string()> serviceHost_;
};

}  // namespace tarvo
