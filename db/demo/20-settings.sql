-- Demo hotel: settings, logged-in clients and the day report. The night audit of yesterday
-- ran this morning (YSDate is today); the noon and evening audits last ran yesterday.

INSERT INTO sysinfo (sysname, sysdes) VALUES
  ('YSDate', to_char(current_date, 'YYYY-MM-DD')),
  ('BFDate', to_char(current_date - 1, 'YYYY-MM-DD')),
  ('QFDate', to_char(current_date - 1, 'YYYY-MM-DD')),
  ('YSSTime', '04:00'),
  ('YSETime', '10:30'),
  ('BFFTime', '12:00'),
  ('QFFTime', '18:00'),
  ('HotelAutoISYS', '0'),
  ('SDAddRoomFei', '0'),
  ('PMAddRoomFei', '1'),
  ('WMAddRoomFei', '1'),
  ('NCRoom', '0'),
  ('ClockBLRoom', '0'),
  ('ClockBLTime', '4.5'),
  ('ClockRoomAuto', '0'),
  ('ClockTime', '18:00'),
  ('YDSISDel', '1'),
  ('YDSDelTime', '2'),
  ('YDGISDel', '1'),
  ('YDGDelTime', '2'),
  ('DJSISDel', '1'),
  ('DJSDelTime', '2'),
  ('DJGISDel', '1'),
  ('DJGDelTime', '2'),
  ('DestineSOverTime', '1'),
  ('DestineGOverTime', '1'),
  ('MaxQinJieTime', '10'),
  ('DiningAllOKCheck', '1'),
  ('DiningSibieBegin', '1'),
  ('DiningSibieEnd', '1'),
  ('DiningSibieBStr', '1.5'),
  ('DiningSibieEStr', '1.5'),
  ('corpname', '上海Tevan大酒店'),
  ('MaxTZPrice', '10'),
  ('MaxLogDate', '365'),
  ('PhonePath', ''),
  ('updatepath', '\\127.0.0.1\'),
  ('updateDate', '20050921'),
  ('updateISauto', '0'),
  ('RemoteHost', '127.0.0.1'),
  ('ISHourRoom', '0'),
  ('PhoneFeeTime', '2002-08-22 09:11'),
  -- night audit
  ('PhoneDay', '365'),
  ('LongJRoomFee', '1'),
  ('LongRoomAuto', '1'),
  ('LongMRDate', '30'),
  ('DestineDJPrice', '0'),
  ('HotelCZLID', '1'),
  ('HTZhaoCanFei', '20'),
  ('HotelAvgPriceType', 'ABC'),
  -- phone bridge
  ('PhoneType', '1'),
  ('PhoneISsihua', '0'),
  ('PhonePWS', ''),
  ('PhoneZDYFY', '0'),
  ('PhoneALCIP', '127.0.0.1'),
  ('PhoneALCUser', 'sa'),
  ('PhoneALCPWS', ''),
  -- police bridge
  ('PoliceType', '0'),
  ('PoliceID', ''),
  ('PoliceLastMa', '00000'),
  ('PoliceLastWJMa', '0000'),
  ('PoliceISNew', '0'),
  ('waibingongsi', '[英文名] [英文姓]([中文名])');

INSERT INTO LocalUser (LoginUser, UserIP, LoginTime, UserPort, UserPort1) VALUES
  ('张丽', '127.0.0.1', localtimestamp - interval '2 hours', '3140', '3141'),
  ('王强', '127.0.0.1', localtimestamp - interval '40 minutes', '3142', '3143');

-- Report items; the 'HotelFei' row's formula sums the money items by number.
INSERT INTO HotelYSShow (HYR_Code, HYR_BH, HYR_Name, HYR_DW, HYR_Express) VALUES
  ('AllRoomFei', 1, '客房收入', '元', NULL),
  ('ZW_AddCuang', 2, '加床收入', '元', NULL),
  ('ZW_PhoneFei', 3, '电话收入', '元', NULL),
  ('ZW_IntFei', 4, '上网收入', '元', NULL),
  ('ZW_AllKFFei', 5, '客房杂项收入', '元', NULL),
  ('CT_All', 6, '餐饮收入', '元', NULL),
  ('Pos_A', 7, '商场收入', '元', NULL),
  ('YL_A', 8, '卡拉OK收入', '元', NULL),
  ('AllRoomNum', 9, '可售房数', '间', NULL),
  ('HotelFei', 10, '酒店总收入', '元', '[1]+[2]+[3]+[4]+[5]+[6]+[7]+[8]');

-- The report rows the audit of yesterday created: yesterday's and today's.
INSERT INTO HotelYSReport (ysdate, AllRoomNum, ocroomNum, ooroomNum, huroomNum, SKRoomNum,
                           TTRoomNum, LongNum, CZL, AllRoomFei, ZW_PhoneFei, HotelFei)
VALUES (current_date - 1, 30, 11, 1, 1, 6, 3, 2, 36.67, 2964.00, 19.30, 3323.30);
INSERT INTO HotelYSReport (ysdate) VALUES (current_date);
