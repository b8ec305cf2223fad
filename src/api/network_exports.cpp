#include "api/export_forms.h"
#include "pellix/network.h"

using namespace NvrMsg;
using namespace pellix;

int PELLIX_CALL Pellix_RestoreDefalutAllNetworkInfo(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_NETWORK_CONFIG);
}

int PELLIX_CALL Pellix_GetNvrNetworkListConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_LIST, REQ_GET_NETWORK_LIST_ALT),
             ACK_FIELD(network_list), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrNetworkListConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkList>(__func__, loginID, REQ_SET_NETWORK_LIST, json);
}

int PELLIX_CALL Pellix_GetNvrPortConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_PORT, REQ_GET_NETWORK_PORT_ALT),
             ACK_FIELD(network_port), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrPortConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkPort>(__func__, loginID, REQ_SET_NETWORK_PORT, json);
}

int PELLIX_CALL Pellix_GetNvrNetDnsConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_DNS, REQ_GET_NETWORK_DNS_ALT),
             ACK_FIELD(network_dns), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrNetDnsConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkDns>(__func__, loginID, REQ_SET_NETWORK_DNS, json);
}

int PELLIX_CALL Pellix_GetNvrbroadCastConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID,
             Select(flag, REQ_GET_NETWORK_BROADCAST, REQ_GET_NETWORK_BROADCAST_ALT),
             ACK_FIELD(network_broadcast), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrBroadCastConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkBroadcast>(__func__, loginID, REQ_SET_NETWORK_BROADCAST, json);
}

int PELLIX_CALL Pellix_GetNvrNtpConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_NTP, REQ_GET_NETWORK_NTP_ALT),
             ACK_FIELD(network_ntp), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrNtpConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkNtp>(__func__, loginID, REQ_SET_NETWORK_NTP, json);
}

int PELLIX_CALL Pellix_GetNvrDdnsConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_DDNS, REQ_GET_NETWORK_DDNS_ALT),
             ACK_FIELD(network_ddns), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrDdnsConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkDDNS>(__func__, loginID, REQ_SET_NETWORK_DDNS, json);
}

int PELLIX_CALL Pellix_GetNvrPppoeConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_PPPOE, REQ_GET_NETWORK_PPPOE_ALT),
             ACK_FIELD(network_pppoe), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrPppoeConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkPPPOE>(__func__, loginID, REQ_SET_NETWORK_PPPOE, json);
}

int PELLIX_CALL Pellix_GetNvrEmailConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_EMAIL, REQ_GET_NETWORK_EMAIL_ALT),
             ACK_FIELD(network_email), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrEmailConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkEmail>(__func__, loginID, REQ_SET_NETWORK_EMAIL, json);
}

int PELLIX_CALL Pellix_GetNvrFtpConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_FTP, REQ_GET_NETWORK_FTP_ALT),
             ACK_FIELD(network_ftp), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrFtpConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkFtp>(__func__, loginID, REQ_SET_NETWORK_FTP, json);
}

int PELLIX_CALL Pellix_GetNvrUpnpConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NETWORK_UPNP, REQ_GET_NETWORK_UPNP_ALT),
             ACK_FIELD(network_upnp), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrUpnpConfig(int loginID, const char* json) {
  return Set<ReqSetNetworkUpnp>(__func__, loginID, REQ_SET_NETWORK_UPNP, json);
}

int PELLIX_CALL Pellix_GetNvrGb28181Param(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_GB28181_PARAM, REQ_GET_GB28181_PARAM_ALT),
             ACK_FIELD(gb28181_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrGb28181Param(int loginID, const char* json) {
  return Set<ReqSetGB28181Info>(__func__, loginID, REQ_SET_GB28181_PARAM, json);
}

int PELLIX_CALL Pellix_GetNvrAlarmCenterParam(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_ALARM_CENTER, REQ_GET_ALARM_CENTER_ALT),
             ACK_FIELD(alarm_center), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrAlarmCenterParam(int loginID, const char* json) {
  return Set<ReqSetAlarmCenterInfo>(__func__, loginID, REQ_SET_ALARM_CENTER, json);
}

int PELLIX_CALL Pellix_GetReverseLinkProxyConfig(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_REVERSE_LINK_PROXY_CONFIG, ACK_FIELD(reverse_proxy_config),
             out, ioLen);
}

int PELLIX_CALL Pellix_SetReverseLinkProxyProtocol(int loginID, const char* json) {
  return Set<ReverseLinkProxyProtocol>(__func__, loginID, REQ_SET_REVERSE_LINK_PROXY_PROTOCOL,
                                       json);
}

int PELLIX_CALL Pellix_SetReverseLinkProxedInfo(int loginID, const char* json) {
  return Set<ReverseLinkProxedInfo>(__func__, loginID, REQ_SET_REVERSE_LINK_PROXED_INFO, json);
}

int PELLIX_CALL Pellix_DelReverseLinkProxedInfo(int loginID, const char* json) {
  return Set<ReqDelReverseLinkProxied>(__func__, loginID, REQ_DEL_REVERSE_LINK_PROXIED, json);
}
