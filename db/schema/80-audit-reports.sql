-- Day bills and reports written by the night audit. They have no unique keys: a repeated
-- audit of a business date appends a second set of rows, except where the audit clears the
-- date first. Columns copied from orders keep their source's type and allow null, so an
-- empty source value stays empty.

-- Per-account statement of the business day (stays and groups); RoomPrice is empty on group
-- rows and commision stays empty until the commissions step fills it.
CREATE TABLE HotelYSRoomDayBill (
  ysdate     date,
  Account    varchar(30),
  ClientName text,
  RoomNO     varchar(20),
  DState     varchar(1),
  DType      varchar(10),
  RZType     varchar(10),
  GAXNames   varchar(100),
  RoomPrice  numeric(19,4),
  arvDate    timestamp,
  offDate    timestamp,
  RoomFei    numeric(19,4) NOT NULL DEFAULT 0,
  JFFei      numeric(19,4) NOT NULL DEFAULT 0,
  AddCuang   numeric(19,4) NOT NULL DEFAULT 0,
  ZhaoCanFei numeric(19,4) NOT NULL DEFAULT 0,
  PhoneFei   numeric(19,4) NOT NULL DEFAULT 0,
  IntFei     numeric(19,4) NOT NULL DEFAULT 0,
  VodFei     numeric(19,4) NOT NULL DEFAULT 0,
  KFFei      numeric(19,4) NOT NULL DEFAULT 0,
  XYFei      numeric(19,4) NOT NULL DEFAULT 0,
  OKFFei     numeric(19,4) NOT NULL DEFAULT 0,
  SFei       numeric(19,4) NOT NULL DEFAULT 0,
  DFei       numeric(19,4) NOT NULL DEFAULT 0,
  MFei       numeric(19,4) NOT NULL DEFAULT 0,
  SWPC       numeric(19,4) NOT NULL DEFAULT 0,
  POSPAFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPBFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPCFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPDFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPEFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPFFei   numeric(19,4) NOT NULL DEFAULT 0,
  CTFei      numeric(19,4) NOT NULL DEFAULT 0,
  YuFAFei    numeric(19,4) NOT NULL DEFAULT 0,
  YuFBFei    numeric(19,4) NOT NULL DEFAULT 0,
  YuFCFei    numeric(19,4) NOT NULL DEFAULT 0,
  QTFei      numeric(19,4) NOT NULL DEFAULT 0,
  FWFei      numeric(19,4) NOT NULL DEFAULT 0,
  KFPFei     numeric(19,4) NOT NULL DEFAULT 0,
  HuiYuanFei numeric(19,4) NOT NULL DEFAULT 0,
  AllFei     numeric(19,4) NOT NULL DEFAULT 0,
  XJSou      numeric(19,4) NOT NULL DEFAULT 0,
  XYKSou     numeric(19,4) NOT NULL DEFAULT 0,
  XYKSouW    numeric(19,4) NOT NULL DEFAULT 0,
  ZiPiaoSou  numeric(19,4) NOT NULL DEFAULT 0,
  HYXFKSou   numeric(19,4) NOT NULL DEFAULT 0,
  QTSou      numeric(19,4) NOT NULL DEFAULT 0,
  YDJZYS     numeric(19,4) NOT NULL DEFAULT 0,
  AllSou     numeric(19,4) NOT NULL DEFAULT 0,
  SAmount    numeric(19,4) NOT NULL DEFAULT 0,
  EAmount    numeric(19,4) NOT NULL DEFAULT 0,
  ywuserID   varchar(20),
  origin     varchar(10),
  DJOperator varchar(30),
  commision  numeric(19,4)
);
CREATE INDEX hotelysroomdaybill_ysdate_account ON HotelYSRoomDayBill (ysdate, Account);
-- An account's last row before a date opens its next one.
CREATE INDEX hotelysroomdaybill_account_ysdate ON HotelYSRoomDayBill (Account, ysdate);

-- Checkout day bill: one row per account settled on the business day (ISPartJZ 1: a partial
-- settlement of a stay in the house).
CREATE TABLE HotelJZRoomDayBill (
  ysdate     date,
  Account    varchar(30),
  ClientName text,
  RoomNO     varchar(20),
  DType      varchar(10),
  RZType     varchar(10),
  GAXNames   varchar(100),
  RoomPrice  numeric(19,4),
  arvDate    timestamp,
  offDate    timestamp,
  JZUser     varchar(30),
  RoomFei    numeric(19,4) NOT NULL DEFAULT 0,
  AddCuang   numeric(19,4) NOT NULL DEFAULT 0,
  PhoneFei   numeric(19,4) NOT NULL DEFAULT 0,
  IntFei     numeric(19,4) NOT NULL DEFAULT 0,
  VodFei     numeric(19,4) NOT NULL DEFAULT 0,
  KFFei      numeric(19,4) NOT NULL DEFAULT 0,
  XYFei      numeric(19,4) NOT NULL DEFAULT 0,
  OKFFei     numeric(19,4) NOT NULL DEFAULT 0,
  SWPC       numeric(19,4) NOT NULL DEFAULT 0,
  POSPAFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPBFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPCFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPDFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPEFei   numeric(19,4) NOT NULL DEFAULT 0,
  POSPFFei   numeric(19,4) NOT NULL DEFAULT 0,
  CTFei      numeric(19,4) NOT NULL DEFAULT 0,
  YuFAFei    numeric(19,4) NOT NULL DEFAULT 0,
  YuFBFei    numeric(19,4) NOT NULL DEFAULT 0,
  YuFCFei    numeric(19,4) NOT NULL DEFAULT 0,
  QTFei      numeric(19,4) NOT NULL DEFAULT 0,
  FWFei      numeric(19,4) NOT NULL DEFAULT 0,
  KFPFei     numeric(19,4) NOT NULL DEFAULT 0,
  HuiYuanFei numeric(19,4) NOT NULL DEFAULT 0,
  AllFei     numeric(19,4) NOT NULL DEFAULT 0,
  ZZFei      numeric(19,4) NOT NULL DEFAULT 0,
  XJSou      numeric(19,4) NOT NULL DEFAULT 0,
  XYKSou     numeric(19,4) NOT NULL DEFAULT 0,
  XYKSouW    numeric(19,4) NOT NULL DEFAULT 0,
  ZiPiaoSou  numeric(19,4) NOT NULL DEFAULT 0,
  HYXFKSou   numeric(19,4) NOT NULL DEFAULT 0,
  QTSou      numeric(19,4) NOT NULL DEFAULT 0,
  AllSou     numeric(19,4) NOT NULL DEFAULT 0,
  ywuserID   varchar(20),
  ISPartJZ   smallint DEFAULT 0
);
CREATE INDEX hoteljzroomdaybill_ysdate ON HotelJZRoomDayBill (ysdate);

-- Stay lists of the business day: stays not yet closed (JD), departures (LD), stays in the
-- house (WZ) and walk-ins (ZJ).
CREATE TABLE HotelYSSorderJDReport (
  ysdate        date,
  SAccount      varchar(30),
  RZTypeID      integer,
  Roomtypeid    varchar(10),
  State         varchar(1),
  RoomNO        varchar(20),
  CName         text,
  GAXName       varchar(100),
  TPrice        numeric(19,4),
  origin        varchar(10),
  ZCNum         integer,
  commisioninfo text,
  TOption       text,
  operator      varchar(30),
  memo          text,
  XJSou         numeric(19,4),
  XYKSou        numeric(19,4),
  XYKSouW       numeric(19,4),
  ZiPiaoSou     numeric(19,4),
  HYXFKSou      numeric(19,4),
  QTSou         numeric(19,4),
  AllSou        numeric(19,4),
  YSQAmount     numeric(19,4)
);
CREATE INDEX hotelyssorderjdreport_ysdate ON HotelYSSorderJDReport (ysdate);

CREATE TABLE HotelYSSorderLDReport (LIKE HotelYSSorderJDReport);
CREATE INDEX hotelyssorderldreport_ysdate ON HotelYSSorderLDReport (ysdate);

CREATE TABLE HotelYSSorderWZReport (
  ysdate        date,
  SAccount      varchar(30),
  RZTypeID      integer,
  Roomtypeid    varchar(10),
  RoomNO        varchar(20),
  CName         text,
  GAXName       varchar(100),
  TPrice        numeric(19,4),
  origin        varchar(10),
  ZCNum         integer,
  commisioninfo text,
  TOption       text,
  operator      varchar(30),
  memo          text
);
CREATE INDEX hotelyssorderwzreport_ysdate ON HotelYSSorderWZReport (ysdate);

CREATE TABLE HotelYSSorderZJReport (LIKE HotelYSSorderWZReport);
CREATE INDEX hotelyssorderzjreport_ysdate ON HotelYSSorderZJReport (ysdate);

-- Stays that left after the half-day time without a half-day charge (MBR) and same-day
-- stays (JTF).
CREATE TABLE HotelYSSorderMBRReport (
  ysdate     date,
  SAccount   varchar(30),
  Roomtypeid varchar(10),
  RZTypeID   integer,
  RoomNO     varchar(20),
  CName      text,
  GAXName    varchar(100),
  TPrice     numeric(19,4),
  origin     varchar(10),
  arvDate    timestamp,
  offDate    timestamp,
  JZUser     varchar(30),
  memo       text,
  YAmount    numeric(19,4),
  OAmount    numeric(19,4)
);
CREATE INDEX hotelyssordermbrreport_ysdate ON HotelYSSorderMBRReport (ysdate);

CREATE TABLE HotelYSSorderJTFReport (LIKE HotelYSSorderMBRReport);
ALTER TABLE HotelYSSorderJTFReport ADD COLUMN operator varchar(30);
CREATE INDEX hotelyssorderjtfreport_ysdate ON HotelYSSorderJTFReport (ysdate);

-- Rooms in house use on the business day.
CREATE TABLE HotelYSRoomHuReport (
  ysdate    date,
  HAccount  varchar(30),
  RoomNO    varchar(20),
  billID    varchar(30),
  operator  varchar(30),
  whyzy     text,
  beginDate timestamp,
  endDate   timestamp,
  memo      text
);
CREATE INDEX hotelysroomhureport_ysdate ON HotelYSRoomHuReport (ysdate);

-- Rooms by type and state with their prices and room-side charges; rebuilt per date.
CREATE TABLE RoomDayBill (
  ysdate     date,
  roomtypeId varchar(10),
  roomcount  integer,
  ocroomNum  integer,
  ooroomNum  integer,
  huroomNum  integer,
  AllPrice   numeric(19,4),
  kefangfee  numeric(19,4)
);
CREATE INDEX roomdaybill_ysdate ON RoomDayBill (ysdate);

-- Takings by pay type and account class, room charges by room type and charges by fee
-- type; rebuilt per date.
CREATE TABLE DayBill (
  ysdate     date,
  paytypeid  varchar(10),
  Feetype    varchar(10),
  roomtypeId varchar(10),
  amount     numeric(19,4),
  RoomFeeS   varchar(1),
  depID      varchar(10)
);
CREATE INDEX daybill_ysdate ON DayBill (ysdate);

-- Out-of-order and house-use rooms of the day; the room list is cut at 250 characters.
CREATE TABLE HotelOORoomDayBill (
  ysdate   date,
  OONum    integer,
  RoomList varchar(250)
);
CREATE INDEX hotelooroomdaybill_ysdate ON HotelOORoomDayBill (ysdate);

CREATE TABLE HotelHURoomDayBill (
  ysdate   date,
  HuNum    integer,
  RoomList varchar(250)
);
CREATE INDEX hotelhuroomdaybill_ysdate ON HotelHURoomDayBill (ysdate);

-- Occupied rooms of the day with their floor and price.
CREATE TABLE ReportDIYB11 (
  ysdate    date,
  floorID   varchar(10),
  RoomNO    varchar(20),
  RoomPrice numeric(19,4)
);
CREATE INDEX reportdiyb11_ysdate ON ReportDIYB11 (ysdate);

-- Vacant rooms per room type; roomtypeId 'A' lists the vacant rooms out of order.
CREATE TABLE HotelYSKongFangReport (
  roomtypeId   varchar(10),
  ysdate       date,
  roomtypeName varchar(50),
  RoomNum      integer,
  roomnolist   text
);
CREATE INDEX hotelyskongfangreport_ysdate ON HotelYSKongFangReport (ysdate);

-- Breakfasts of the stays in the house, dated with the calendar day.
CREATE TABLE YSClientZCReport (
  YSDate     date,
  SAccount   varchar(30),
  RoomNO     varchar(20),
  ClientName text,
  ZCNum      integer,
  GroupName  varchar(100)
);
CREATE INDEX ysclientzcreport_ysdate ON YSClientZCReport (YSDate);

-- Amounts moved to company accounts on the business day.
CREATE TABLE HotelYSARDayYReport (
  ysdate    date,
  ARAccount varchar(30),
  corp      varchar(100),
  Account   varchar(30),
  RoomNO    varchar(20),
  CName     text,
  GName     varchar(100),
  amount    numeric(19,4),
  YEAmount  numeric(19,4)
);
CREATE INDEX hotelysardayyreport_ysdate ON HotelYSARDayYReport (ysdate);

-- Entertainment day bill: one row per closed entertainment order.
CREATE TABLE HotelYSForderDayBill (
  ysdate    date,
  MainFunID varchar(10),
  FAccount  varchar(30),
  RoomNO    varchar(20),
  Fdiscount numeric(19,4),
  TPrice    numeric(19,4),
  STime     timestamp,
  OTime     timestamp,
  GAXNames  varchar(100),
  ZFei      numeric(19,4),
  XFei      numeric(19,4),
  AFei      numeric(19,4),
  ZRFei     numeric(19,4),
  ZZFei     numeric(19,4),
  XJSou     numeric(19,4),
  XYKSou    numeric(19,4),
  XYKSouW   numeric(19,4),
  ZiPiaoSou numeric(19,4),
  HYXFKSou  numeric(19,4),
  QTSou     numeric(19,4),
  AllSou    numeric(19,4)
);
CREATE INDEX hotelysforderdaybill_ysdate ON HotelYSForderDayBill (ysdate);

-- Room revenue by room type (ysType 1) and guest segment (ysType 2); CZL and SYL are
-- percentage texts.
CREATE TABLE HotelYSFLReport (
  ysdate   date,
  ysType   integer,
  ysID     varchar(10),
  ysName   varchar(50),
  ARoomNum integer,
  SaleNum  integer,
  AVGPrice numeric(19,4),
  CZL      varchar(20),
  SYL      varchar(20),
  RoomFee  numeric(19,4),
  AllFee   numeric(19,4)
);
CREATE INDEX hotelysflreport_ysdate ON HotelYSFLReport (ysdate);

-- Room revenue by guest source (originID '0': none) and by salesman.
CREATE TABLE HotelYSOriginReport (
  ysdate     date,
  originID   varchar(10),
  originName varchar(50),
  CZNum      integer DEFAULT 0,
  AVGPrice   numeric(19,4) DEFAULT 0,
  RoomFee    numeric(19,4) DEFAULT 0,
  AllFee     numeric(19,4) DEFAULT 0
);
CREATE INDEX hotelysoriginreport_ysdate ON HotelYSOriginReport (ysdate);

CREATE TABLE HotelYSywuserReport (
  ysdate   date,
  ywuserID varchar(20),
  OPName   varchar(50),
  CZNum    integer DEFAULT 0,
  AVGPrice numeric(19,4) DEFAULT 0,
  RoomFee  numeric(19,4) DEFAULT 0,
  AllFee   numeric(19,4) DEFAULT 0
);
CREATE INDEX hotelysywuserreport_ysdate ON HotelYSywuserReport (ysdate);

-- Dining day bill: one row per closed restaurant check, items by dish class, payments by
-- kind and transfers.
CREATE TABLE HotelYSDiningDayBill (
  ysdate     date,
  CAccount   varchar(30),
  deskNo     varchar(20),
  SibieID    integer,
  waiterID   varchar(30),
  ISJZ       smallint,
  Account    varchar(30),
  GAXName    varchar(100),
  ZDdiscount numeric(19,4),
  RenNum     integer,
  billno     varchar(30),
  ywuserID   varchar(20),
  origin     varchar(10),
  BTime      timestamp,
  OTime      timestamp,
  operator   varchar(30),
  DState     varchar(1),
  type1      numeric(19,4),
  type2      numeric(19,4),
  type3      numeric(19,4),
  type4      numeric(19,4),
  type5      numeric(19,4),
  type6      numeric(19,4),
  type11     numeric(19,4),
  type12     numeric(19,4),
  type13     numeric(19,4),
  type20     numeric(19,4),
  XJSou      numeric(19,4),
  XYKSou     numeric(19,4),
  XYKSouW    numeric(19,4),
  ZiPiaoSou  numeric(19,4),
  HYXFKSou   numeric(19,4),
  QTSou      numeric(19,4),
  AllSou     numeric(19,4),
  ZZA1       numeric(19,4),
  ZZA2       numeric(19,4),
  ZZA3       numeric(19,4),
  ZZAA       numeric(19,4),
  Sou1       numeric(19,4),
  Sou2       numeric(19,4),
  Sou3       numeric(19,4),
  Sou4       numeric(19,4)
);
CREATE INDEX hotelysdiningdaybill_ysdate ON HotelYSDiningDayBill (ysdate);

-- Restaurant payments of the day by kind (YID 1-6), transfers (10-12) and total (15).
CREATE TABLE HotelYSReportDingFKDayBill (
  YSDate  date,
  YID     integer,
  YName   varchar(20),
  MAmount numeric(19,4)
);
CREATE INDEX hotelysreportdingfkdaybill_ysdate ON HotelYSReportDingFKDayBill (YSDate);

-- Restaurant takings by pay type and meal period, with the month to date; rebuilt per date.
CREATE TABLE YJ_FKSR (
  SRDate  date,
  MID     integer,
  PayType varchar(50),
  ACan    numeric(19,4),
  BCan    numeric(19,4),
  CCan    numeric(19,4),
  DCan    numeric(19,4),
  ECan    numeric(19,4),
  MCan    numeric(19,4),
  NCan    numeric(19,4)
);
CREATE INDEX yj_fksr_srdate ON YJ_FKSR (SRDate);

-- Room day bill descriptions (DType '1' individual, '2' group, '3' house use); rebuilt
-- per date.
CREATE TABLE RoomDayBillDesc (
  RoomNO     varchar(20),
  ClientName text,
  RoomPrice  numeric(19,4),
  OtherFee   numeric(19,4),
  DType      varchar(1),
  DState     varchar(1),
  ysdate     date,
  memos      text
);
CREATE INDEX roomdaybilldesc_ysdate ON RoomDayBillDesc (ysdate);

-- Cash and bank-card takings per operator, department subtotals (ISBMXJ 1), total and
-- bank commission.
CREATE TABLE HotelXJXYKDayBill (
  ysdate   date,
  depID    varchar(10),
  deptName varchar(50),
  operator varchar(30),
  XJSou    numeric(19,4),
  XJTui    numeric(19,4),
  XJAll    numeric(19,4),
  VCCK     numeric(19,4),
  VMDK     numeric(19,4),
  VLK      numeric(19,4),
  VJHK     numeric(19,4),
  VZHK     numeric(19,4),
  VQTLK    numeric(19,4),
  VVISA    numeric(19,4),
  VVSDK    numeric(19,4),
  VYTK     numeric(19,4),
  VJCBK    numeric(19,4),
  VQTWK    numeric(19,4),
  ISBMXJ   smallint DEFAULT 0
);
CREATE INDEX hotelxjxykdaybill_ysdate ON HotelXJXYKDayBill (ysdate);

-- Balance sheet of the day: opening, increase, decrease and closing per item.
CREATE TABLE YSCWSSPHB (
  YSDate date,
  XMIDS  varchar(3),
  XMZWM  varchar(50),
  XMB1   numeric(19,4),
  XMB2   numeric(19,4),
  XMB3   numeric(19,4),
  XMB4   numeric(19,4),
  XMType integer
);
CREATE INDEX yscwssphb_ysdate_xmids ON YSCWSSPHB (YSDate, XMIDS);

-- Stored-value card day bill: one row per card.
CREATE TABLE VIPCardDayBill (
  YSDate  date,
  CardID  varchar(30),
  labelID varchar(30),
  XMB1    numeric(19,4),
  XMB2    numeric(19,4),
  XMB3    numeric(19,4),
  XMB4    numeric(19,4),
  XMB5    numeric(19,4),
  XMB6    numeric(19,4),
  XMB7    numeric(19,4),
  XMB8    numeric(19,4)
);
CREATE INDEX vipcarddaybill_ysdate_cardid ON VIPCardDayBill (YSDate, CardID);

-- Room supplies used on the day.
CREATE TABLE RoomYSXHGoods (
  YSDate          date,
  RoomXHGoodsID   integer,
  RoomXHGoodsName varchar(50),
  RoomXHNum       integer DEFAULT 0,
  ISOne           smallint DEFAULT 0
);
CREATE INDEX roomysxhgoods_ysdate ON RoomYSXHGoods (YSDate);
