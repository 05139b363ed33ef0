program ExcReraise;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  try
    try
      raise Exception.Create('first');
    except
      on E: Exception do
      begin
        WriteLn('inner ' + E.Message);
        raise;
      end;
    end;
  except
    on E: Exception do WriteLn('outer ' + E.Message);
  end;
  try
    try
      raise Exception.Create('a');
    finally
      WriteLn('cleanup');
    end;
  except
    on E: Exception do WriteLn('then ' + E.Message);
  end;
end.
