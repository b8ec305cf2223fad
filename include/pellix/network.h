/* The recorder's network services. */
#ifndef PELLIX_NETWORK_H
#define PELLIX_NETWORK_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Restores the defaults of all network settings. */
PELLIX_API int PELLIX_CALL Pellix_RestoreDefalutAllNetworkInfo(int loginID);

/* Reads the network interfaces. Out: NvrNetworkList. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrNetworkListConfig(int loginID, char* out, unsigned* ioLen,
                                                          int flag);

/* Changes the network interfaces. In: ReqSetNetworkList. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrNetworkListConfig(int loginID, const char* json);

/* Reads the ports of the services. Out: NvrNetworkPort. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrPortConfig(int loginID, char* out, unsigned* ioLen,
                                                   int flag);

/* Changes the ports of the services. In: ReqSetNetworkPort. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrPortConfig(int loginID, const char* json);

/* Reads the DNS settings. Out: NvrDnsParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrNetDnsConfig(int loginID, char* out, unsigned* ioLen,
                                                     int flag);

/* Changes the DNS settings. In: ReqSetNetworkDns. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrNetDnsConfig(int loginID, const char* json);

/* Reads the broadcast settings. Out: NvrBroadcastParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrbroadCastConfig(int loginID, char* out, unsigned* ioLen,
                                                        int flag);

/* Changes the broadcast settings. In: ReqSetNetworkBroadcast. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrBroadCastConfig(int loginID, const char* json);

/* Reads the NTP settings. Out: NvrNtpParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrNtpConfig(int loginID, char* out, unsigned* ioLen,
                                                  int flag);

/* Changes the NTP settings. In: ReqSetNetworkNtp. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrNtpConfig(int loginID, const char* json);

/* Reads the dynamic-DNS settings. Out: NvrDdnsParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrDdnsConfig(int loginID, char* out, unsigned* ioLen,
                                                   int flag);

/* Changes the dynamic-DNS settings. In: ReqSetNetworkDDNS. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrDdnsConfig(int loginID, const char* json);

/* Reads the PPPoE settings. Out: NvrPppoeParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrPppoeConfig(int loginID, char* out, unsigned* ioLen,
                                                    int flag);

/* Changes the PPPoE settings. In: ReqSetNetworkPPPOE. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrPppoeConfig(int loginID, const char* json);

/* Reads the e-mail settings. Out: NvrEmailParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrEmailConfig(int loginID, char* out, unsigned* ioLen,
                                                    int flag);

/* Changes the e-mail settings. In: ReqSetNetworkEmail. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrEmailConfig(int loginID, const char* json);

/* Reads the FTP settings. Out: NvrFtpParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrFtpConfig(int loginID, char* out, unsigned* ioLen,
                                                  int flag);

/* Changes the FTP settings. In: ReqSetNetworkFtp. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrFtpConfig(int loginID, const char* json);

/* Reads the UPnP settings. Out: NvrUpnpParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrUpnpConfig(int loginID, char* out, unsigned* ioLen,
                                                   int flag);

/* Changes the UPnP settings. In: ReqSetNetworkUpnp. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrUpnpConfig(int loginID, const char* json);

/* Reads the access to a GB28181 platform. Out: GB28181Param. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrGb28181Param(int loginID, char* out, unsigned* ioLen,
                                                     int flag);

/* Changes the access to a GB28181 platform. In: ReqSetGB28181Info. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrGb28181Param(int loginID, const char* json);

/* Reads the alarm-centre settings. Out: NvrAlarmCenterParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrAlarmCenterParam(int loginID, char* out, unsigned* ioLen,
                                                         int flag);

/* Changes the alarm-centre settings. In: ReqSetAlarmCenterInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrAlarmCenterParam(int loginID, const char* json);

/* Reads the reverse-link proxy's protocols and devices. Out: ReverseLinkProxyConfig. */
PELLIX_API int PELLIX_CALL Pellix_GetReverseLinkProxyConfig(int loginID, char* out,
                                                            unsigned* ioLen);

/* Changes one protocol of the proxy. In: ReverseLinkProxyProtocol. */
PELLIX_API int PELLIX_CALL Pellix_SetReverseLinkProxyProtocol(int loginID, const char* json);

/* Changes one device of the proxy. In: ReverseLinkProxedInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetReverseLinkProxedInfo(int loginID, const char* json);

/* Removes one device from the proxy. In: ReqDelReverseLinkProxied. */
PELLIX_API int PELLIX_CALL Pellix_DelReverseLinkProxedInfo(int loginID, const char* json);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_NETWORK_H */
