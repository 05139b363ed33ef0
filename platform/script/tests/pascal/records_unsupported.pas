program RecordsUnsupported;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
type TPoint = record X, Y: Integer; end;
var p: TPoint;
begin
  p.X := 1;
  p.Y := 2;
  WriteLn(IntToStr(p.X + p.Y));
end.
