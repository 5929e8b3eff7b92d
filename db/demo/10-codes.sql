-- Demo hotel: code tables (fee codes, pay types, operators, sources, outlets, meal periods,
-- phone rates and the like).

INSERT INTO feetype (FeeTypeID, FeeTypeName) VALUES
  ('A', '付款'), ('B', '房费'), ('C', '通讯'), ('D', '客房杂项'), ('E', '餐饮'),
  ('F', '娱乐'), ('G', '赔偿'), ('P', '商场'), ('W', '转账'), ('Z', '其他');

INSERT INTO FeeCode (FeesNO, FeeName, feetypeid, CZFeesNO, ISGZ) VALUES
  ('A001', '预收押金', 'A', NULL, 0),
  ('A002', '结账收款', 'A', NULL, 0),
  ('A003', '结账退款', 'A', NULL, 0),
  ('A004', '退预收款', 'A', NULL, 0),
  ('A005', '部分结账转移', 'A', NULL, 0),
  ('V001', '会员卡预收', 'A', NULL, 0),
  ('V002', '会员卡结账', 'A', NULL, 0),
  ('V003', '会员卡结账退款', 'A', NULL, 0),
  ('V004', '会员卡退预收', 'A', NULL, 0),
  ('B001', '房费', 'B', NULL, 1),
  ('B002', '当日房费', 'B', NULL, 1),
  ('B003', '加收房费', 'B', NULL, 1),
  ('B004', '加床费', 'B', NULL, 0),
  ('B025', '早餐', 'B', NULL, 0),
  ('C001', '电话费', 'C', NULL, 0),
  ('C002', '宽带包天', 'C', NULL, 0),
  ('C003', '电话费(手工)', 'C', NULL, 0),
  ('C004', '上网费', 'C', NULL, 0),
  ('C005', '传真复印', 'C', NULL, 0),
  ('C006', '国内长途', 'C', NULL, 0),
  ('C007', '国际长途', 'C', NULL, 0),
  ('C008', '港澳台长途', 'C', NULL, 0),
  ('C009', '手机话费', 'C', NULL, 0),
  ('C010', 'IP电话', 'C', NULL, 0),
  ('C011', '视频点播', 'C', NULL, 0),
  ('C012', '付费电视', 'C', NULL, 0),
  ('D001', '小酒吧', 'D', NULL, 0),
  ('D002', '洗衣', 'D', NULL, 0),
  ('D003', '客房用品', 'D', NULL, 0),
  ('D081', '水费', 'D', NULL, 0),
  ('D082', '电费', 'D', NULL, 0),
  ('D083', '煤气费', 'D', NULL, 0),
  ('E001', '餐费', 'E', NULL, 0),
  ('FA00', '卡拉OK', 'F', NULL, 0),
  ('FA01', '卡拉OK酒水', 'F', NULL, 0),
  ('FB00', '桑拿', 'F', NULL, 0),
  ('FC00', '健身', 'F', NULL, 0),
  ('PA00', '商场', 'P', NULL, 0),
  ('PA01', '商场烟酒', 'P', 'PA00', 0),
  ('PB00', '商务中心', 'P', NULL, 0),
  ('PC00', '大堂吧', 'P', NULL, 0),
  ('PD00', '花店', 'P', NULL, 0),
  ('PE00', '精品店', 'P', NULL, 0),
  ('PF00', '书报亭', 'P', NULL, 0),
  ('G001', '物品赔偿', 'G', NULL, 0),
  ('W099', '转单位账', 'W', NULL, 0),
  ('Z001', '订金没收', 'Z', NULL, 0),
  ('Z002', '餐厅订金没收', 'Z', NULL, 0),
  ('Z004', '服务费', 'Z', NULL, 0),
  ('Z005', '会员费', 'Z', NULL, 0);

INSERT INTO paytype (payType, typedesc) VALUES
  ('1', '现金'), ('2', '国内信用卡'), ('3', '国外信用卡'), ('4', '支票'), ('5', '会员卡'),
  ('6', '其他');

INSERT INTO department (depID, deptName) VALUES
  ('01', '前厅部'), ('02', '餐饮部'), ('03', '财务部');

INSERT INTO operator (operator, depID) VALUES
  ('admin', '03'), ('张丽', '01'), ('王强', '02'), ('李红', '03');

INSERT INTO origin (origin, origineDesc) VALUES
  ('01', '散客上门'), ('02', '网络预订'), ('03', '旅行社');

INSERT INTO ywuser (ywuserID, OPName, ISYX) VALUES
  ('Y01', '李明', 1), ('Y02', '赵敏', 0);

INSERT INTO ARType (ARTypeID, ARTypeName) VALUES
  ('01', '协议单位'), ('02', '旅行社');

INSERT INTO VCardType (VCardTypeID, VCardTypeName, ISWK, bankhk) VALUES
  (1, 'VISA', 1, 3.00), (2, '银联卡', 0, 1.00), (3, 'JCB', 1, 3.00), (5, '龙卡', 0, 1.00),
  (6, '牡丹卡', 0, 1.00), (7, 'MasterCard', 1, 3.00), (8, '运通卡', 1, 3.50),
  (10, '招商银行卡', 0, 1.00), (14, '金穗卡', 0, 1.00);

INSERT INTO MainPos (MainPosID, MainPosName) VALUES
  ('PA', '商场'), ('PB', '商务中心'), ('PC', '大堂吧'), ('PD', '花店'), ('PE', '精品店'),
  ('PF', '');

INSERT INTO MainFun (MainFunID, MainFunName) VALUES
  ('FA', '卡拉OK'), ('FB', '桑拿'), ('FC', '健身房');

INSERT INTO sibie (sibieid, SibieName, SibieSTime, SibieETime, ISUse) VALUES
  (1, '早餐', '06:30', '09:30', 1),
  (2, '午餐', '11:00', '14:00', 1),
  (3, '晚餐', '17:00', '21:00', 1),
  (4, '夜宵', '21:30', '23:59', 0);

-- Daily extra items: kind 1 is a service charge in per cent.
INSERT INTO OtherFeeName (XMIDS, FeesNO) VALUES
  (1, 'Z004'), (2, 'B004'), (3, 'C002');

INSERT INTO certificate (PLID, certificate) VALUES
  ('11', '1'), ('14', '2'), ('90', '3'), ('92', 'G'), ('99', 'G');

INSERT INTO clockroompric (CRPID, QBTime, QBAmount, BZTime, BZAmount, ZXTime, ZXAmount) VALUES
  ('1', 60, 50.00, 60, 30.00, 30, 15.00),
  ('2', 120, 80.00, 60, 35.00, 30, 18.00);

-- Rate classes: local, domestic, Hong Kong/Macau/Taiwan, international, zone, mobile.
INSERT INTO PhoneFL (FLID, firTime, firCount, unitTime, unitCount) VALUES
  (1, 180, 0.50, 60, 0.20),
  (2, 60, 1.00, 60, 1.00),
  (3, 60, 3.00, 60, 3.00),
  (4, 60, 4.00, 60, 4.00),
  (5, 60, 0.60, 60, 0.60),
  (6, 60, 0.80, 60, 0.40);

INSERT INTO PhoneFree (FreePhoneID) VALUES ('110'), ('119'), ('120'), ('122'), ('114');
INSERT INTO PhoneCTIP (PhoneCTIPID) VALUES ('17951');
INSERT INTO PhoneQuJian (PhoneQuJianID) VALUES ('0512'), ('0571');

INSERT INTO RoomXHGoods (RoomXHGoodsID, RoomXHGoodsName, ISOne) VALUES
  (1, '牙刷', 1), (2, '香皂', 1), (3, '浴巾', 0);
